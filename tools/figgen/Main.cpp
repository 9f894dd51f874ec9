// figgen: makes the soldier figures' constant geometry tables from the readable body
// (data/figures/figure.txt), checked against the figure manifest (data/figures/manifest.txt).
//
//   figgen <figure.txt> <manifest.txt> <FigureTables.h> <FigureTables.cpp>
//
// A bad line, or a part whose primitives or anchors differ from what the manifest lists, stops the run
// naming the file, line and part, writing nothing.
#include <cstdio>
#include <span>
#include <string>

#include "platform/Files.h"
#include "tools/common/RecipeLines.h"
#include "tools/common/ToolArguments.h"
#include "tools/figgen/FigureBody.h"

namespace {

bool writeText(const std::string& path, const std::string& text) {
    if (!platform::writeWholeFile(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()))) {
        std::fprintf(stderr, "figgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: figgen <figure.txt> <manifest.txt> <FigureTables.h> <FigureTables.cpp>\n"
        "Makes the soldier figures' geometry tables from the body, checked against the manifest.\n";
    if (auto answered = tools::answerHelpOrUnknownOption(argc, argv, kUsage)) {
        return *answered;
    }
    if (argc != 5) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string bodyText, manifestText, error;
    if (!tools::readTextFile(argv[1], bodyText) || !tools::readTextFile(argv[2], manifestText)) {
        std::fprintf(stderr, "figgen: cannot read %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    figgen::Body body;
    std::vector<figgen::ManifestPart> manifest;
    if (!figgen::parseBody(bodyText, argv[1], body, error) ||
        !figgen::parseManifest(manifestText, argv[2], manifest, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    error = figgen::checkAgainstManifest(body, manifest);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return writeText(argv[3], figgen::tablesHeader(body)) && writeText(argv[4], figgen::tablesSource(body)) ? 0 : 1;
}
