// Compiles the soldier figures' pose tables (data/poses/poses.txt) into a C++ source that the unit library
// links.
//   velmora_poses OUTPUT.cpp POSES.txt
// The text holds every pose set once: a line "set KIND ACTIVITY" (kind 0-14, activity 0-9), then one line
// per key frame, "DURATION: V1 ... V20" (the frame's milliseconds, at least 1, and its 20 pose values).
// Blank lines and lines starting with # are skipped. A set missing or given twice, a set without frames or
// with more than 18, a duration that is no whole number in range, a frame without exactly 20 numbers or
// with a value that is no finite number fails the build with the file and line.

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Files.h"
#include "tools/common/ToolArguments.h"

namespace {

constexpr int32_t kKinds = 15;
constexpr int32_t kActivities = 10;
constexpr int32_t kSets = kKinds * kActivities;
constexpr int32_t kMaxFrames = 18;
constexpr int32_t kValues = 20;
constexpr int32_t kLongestDuration = 1000000;

struct Frame {
    int32_t duration = 0;
    std::array<float, kValues> values{};
};

struct PoseSet {
    bool given = false;
    int32_t line = 0;  ///< where its header stands
    std::vector<Frame> frames;
};

bool fail(const std::string& where, const std::string& what) {
    std::cerr << where << ": error: " << what << "\n";
    return false;
}

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

/// The blank- or comma-separated words of a text.
std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = text.find_first_not_of(" \t,", pos);
        if (start == std::string_view::npos) {
            break;
        }
        const size_t end = text.find_first_of(" \t,", start);
        out.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        pos = end == std::string_view::npos ? text.size() : end;
    }
    return out;
}

bool wholeNumber(std::string_view word, int32_t& value) {
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size();
}

bool finiteNumber(std::string_view word, float& value) {
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc() && end == word.data() + word.size() && std::isfinite(value);
}

bool readSetHeader(std::string_view line, const std::string& where, std::vector<PoseSet>& sets, int32_t number,
                   int32_t& current) {
    const std::vector<std::string_view> parts = words(line);
    int32_t kind = 0;
    int32_t activity = 0;
    current = -1;
    if (parts.size() != 3 || !wholeNumber(parts[1], kind) || !wholeNumber(parts[2], activity)) {
        return fail(where, "a set line is \"set KIND ACTIVITY\"");
    }
    if (kind < 0 || kind >= kKinds || activity < 0 || activity >= kActivities) {
        return fail(where, "pose kind " + std::to_string(kind) + ", activity " + std::to_string(activity) +
                               ": kinds run 0-14, activities 0-9");
    }
    PoseSet& set = sets[static_cast<size_t>(kind * kActivities + activity)];
    if (set.given) {
        return fail(where, "set " + std::to_string(kind) + " " + std::to_string(activity) +
                               " is already given at line " + std::to_string(set.line));
    }
    set.given = true;
    set.line = number;
    current = kind * kActivities + activity;
    return true;
}

bool readFrame(std::string_view line, const std::string& where, PoseSet& set) {
    const size_t colon = line.find(':');
    int32_t duration = 0;
    if (colon == std::string_view::npos || !wholeNumber(trimmed(line.substr(0, colon)), duration)) {
        return fail(where, "a frame line is \"DURATION: V1 ... V20\"");
    }
    if (duration < 1 || duration > kLongestDuration) {
        return fail(where, "a frame lasts 1 to " + std::to_string(kLongestDuration) + " ms, not " +
                               std::to_string(duration));
    }
    const std::vector<std::string_view> parts = words(line.substr(colon + 1));
    if (parts.size() != kValues) {
        return fail(where, std::to_string(parts.size()) + " pose values, a frame has " + std::to_string(kValues));
    }
    Frame frame;
    frame.duration = duration;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!finiteNumber(parts[i], frame.values[i])) {
            return fail(where, "\"" + std::string(parts[i]) + "\" is no finite number");
        }
    }
    if (set.frames.size() >= kMaxFrames) {
        return fail(where, "a set has at most " + std::to_string(kMaxFrames) + " frames");
    }
    set.frames.push_back(frame);
    return true;
}

bool readTables(const std::string& path, std::vector<PoseSet>& sets) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return fail(path, "cannot be read");
    }
    bool ok = true;
    std::string text;
    int32_t number = 0;
    int32_t current = -1;
    bool inSet = false;  // false before the first set line; a refused set line keeps its frames out
    while (std::getline(in, text)) {
        ++number;
        const std::string where = path + ":" + std::to_string(number);
        const std::string_view line = trimmed(text);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.substr(0, 4) == "set " || line == "set") {
            ok = readSetHeader(line, where, sets, number, current) && ok;
            inSet = true;
            continue;
        }
        if (!inSet) {
            ok = fail(where, "a frame before the first set line");
            continue;
        }
        if (current >= 0) {
            ok = readFrame(line, where, sets[static_cast<size_t>(current)]) && ok;
        }
    }
    for (int32_t s = 0; s < kSets; ++s) {
        const PoseSet& set = sets[static_cast<size_t>(s)];
        const std::string name = "set " + std::to_string(s / kActivities) + " " + std::to_string(s % kActivities);
        if (!set.given) {
            ok = fail(path, name + " is missing");
        } else if (set.frames.empty()) {
            ok = fail(path + ":" + std::to_string(set.line), name + " has no frames");
        }
    }
    return ok;
}

/// A float literal that reads back as the same float.
std::string floatLiteral(float value) {
    std::array<char, 32> buffer{};
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), error == std::errc() ? end : buffer.data());
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text + "f";
}

std::string source(const std::vector<PoseSet>& sets) {
    std::ostringstream out;
    out << "// Generated by velmora_poses from data/poses; do not edit.\n"
        << "#include \"units/PoseTables.h\"\n\nnamespace {\n\nconst PoseTables kTables = {\n    {\n";
    for (const PoseSet& set : sets) {
        out << "        {\n";
        for (const Frame& frame : set.frames) {
            out << "            {";
            for (size_t i = 0; i < frame.values.size(); ++i) {
                out << (i == 0 ? "" : ", ") << floatLiteral(frame.values[i]);
            }
            out << "},\n";
        }
        out << "        },\n";
    }
    out << "    },\n    {";
    for (size_t s = 0; s < sets.size(); ++s) {
        out << (s % 15 == 0 ? "\n        " : " ") << sets[s].frames.size() << ",";
    }
    out << "\n    },\n    {\n";
    for (const PoseSet& set : sets) {
        out << "        {";
        for (size_t i = 0; i < set.frames.size(); ++i) {
            out << (i == 0 ? "" : ", ") << set.frames[i].duration;
        }
        out << "},\n";
    }
    out << "    },\n};\n\n}  // namespace\n\nconst PoseTables& poseTables() {\n    return kTables;\n}\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: velmora_poses OUTPUT.cpp POSES.txt\n"
        "Compiles the soldier figures' pose tables into the C++ source the unit library links.\n";
    if (auto answered = tools::answerHelpOrUnknownOption(argc, argv, kUsage)) {
        return *answered;
    }
    if (argc != 3) {
        std::cerr << kUsage;
        return 2;
    }
    std::vector<PoseSet> sets(kSets);
    if (!readTables(argv[2], sets)) {
        return 1;
    }
    // Through a temporary file, so that a failed write never leaves a half-written source for the build.
    const std::string text = source(sets);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    if (!platform::writeWholeFile(argv[1], std::span<const uint8_t>(bytes, text.size()))) {
        std::cerr << argv[1] << ": error: cannot be written\n";
        return 1;
    }
    return 0;
}
