// texgen: makes the game's structure pictures from a readable recipe file and checks them against the
// picture manifest.
//
//   texgen <recipes> <manifest> <BMP folder> <listing>
//
// Every recipe line becomes "<number>.bmp" in the folder (and its snow version when it names one); the
// listing names each picture with its size and recipe line. A bad line, a recipe the manifest does not ask
// for or a picture it asks for without a recipe stops the run with the file and line, writing nothing.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <span>
#include <sstream>
#include <string>

#include "platform/BmpReader.h"
#include "platform/Files.h"
#include "tools/common/RecipeLines.h"
#include "tools/common/ToolArguments.h"
#include "tools/texgen/TexturePainter.h"
#include "tools/texgen/TextureRecipe.h"

namespace {

/// Writes through a temporary file so that a failed run never leaves a half-written file.
bool writeFile(const std::string& path, std::span<const uint8_t> bytes) {
    if (!platform::writeWholeFile(path, bytes)) {
        std::fprintf(stderr, "texgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

/// Whether the picture as read, top row first, is the canvas standing upright (its row 0 at the bottom).
bool showsUpright(const platform::Bitmap& read, const texgen::Canvas& canvas) {
    if (read.width != canvas.width || read.height != canvas.height) {
        return false;
    }
    const auto width = static_cast<ptrdiff_t>(canvas.width);
    for (int y = 0; y < canvas.height; ++y) {
        const auto drawn = canvas.pixels.begin() + (canvas.height - 1 - y) * width;
        if (!std::equal(drawn, drawn + width, read.pixels.begin() + y * width)) {
            return false;
        }
    }
    return true;
}

/// Writes one picture after reading its bytes back as the game would.
bool writePicture(const std::string& folder, int32_t number, const texgen::Canvas& canvas) {
    const std::vector<uint8_t> bytes = texgen::encodeBmp(canvas);
    platform::Bitmap check;
    if (platform::decodeBmp(bytes, check) != platform::BmpStatus::ok || !showsUpright(check, canvas)) {
        std::fprintf(stderr, "texgen: picture %d does not read back as drawn\n", number);
        return false;
    }
    return writeFile(folder + "/" + std::to_string(number) + ".bmp", bytes);
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: texgen <recipes> <manifest> <BMP folder> <listing>\n"
        "Draws the structure pictures of the recipes into the folder, checked against the manifest, and\n"
        "lists them.\n";
    if (auto answered = tools::answerHelpOrUnknownOption(argc, argv, kUsage)) {
        return *answered;
    }
    if (argc != 5) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string recipePath = argv[1], manifestPath = argv[2], folder = argv[3], listingPath = argv[4];
    std::vector<texgen::Recipe> recipes;
    if (!tools::readCheckedRecipes("texgen", recipePath, manifestPath, texgen::parseRecipes, texgen::parseManifest,
                                   texgen::checkAgainstManifest, recipes)) {
        return 1;
    }
    std::ostringstream listing;
    for (const texgen::Recipe& r : recipes) {
        const texgen::Canvas canvas = texgen::paint(r);
        if (!writePicture(folder, r.number, canvas)) {
            return 1;
        }
        listing << r.number << ' ' << r.width << 'x' << r.height << " line " << r.line << '\n';
        if (r.snowNumber != 0) {
            if (!writePicture(folder, r.snowNumber, texgen::snowed(canvas, r))) {
                return 1;
            }
            listing << r.snowNumber << ' ' << r.width << 'x' << r.height << " line " << r.line << " snow\n";
        }
    }
    const std::string text = listing.str();
    return writeFile(listingPath, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())) ? 0 : 1;
}
