// Compiles the string table texts (data/strings/*.txt) into a C++ source that the program links.
//   velmora_strings OUTPUT.cpp [INPUT.txt ...]
// Each input line is "id<tab or spaces>text"; '#' starts a comment line. Texts are UTF-8 and are stored in
// the Western code page (1252). Any malformed line, unmappable character or repeated id fails the build.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/CodePage1252.h"
#include "tools/common/ToolArguments.h"

namespace {

struct Entry {
    std::string text;
    std::string origin;  // file:line, for messages
};

bool fail(const std::string& where, const std::string& what) {
    std::cerr << where << ": error: " << what << "\n";
    return false;
}

// Resolves escapes and converts to code page 1252.
bool convertText(const std::string& raw, const std::string& where, std::string& out) {
    std::string unescaped;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            unescaped += raw[i];
            continue;
        }
        if (++i >= raw.size()) {
            return fail(where, "backslash at the end of the line (write \\\\ for a backslash)");
        }
        switch (raw[i]) {
            case 'n':
                unescaped += '\n';
                break;
            case 't':
                unescaped += '\t';
                break;
            case 's':
                unescaped += ' ';
                break;
            case '\\':
                unescaped += '\\';
                break;
            default:
                return fail(where, std::string("unknown escape \\") + raw[i]);
        }
    }
    out.clear();
    for (size_t pos = 0; pos < unescaped.size();) {
        std::optional<char32_t> c = platform::nextUtf8(unescaped, pos);
        if (!c) {
            return fail(where, "text is not valid UTF-8");
        }
        std::optional<uint8_t> byte = platform::byteOf1252(*c);
        if (!byte) {
            return fail(where, "character U+" + std::to_string(static_cast<uint32_t>(*c)) +
                                   " has no place in code page 1252");
        }
        out += static_cast<char>(*byte);
    }
    if (out.size() > 255) {
        return fail(where, "text longer than 255 characters");
    }
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

bool parseLine(std::string line, const std::string& where, std::map<int32_t, Entry>& table) {
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    size_t start = 0;
    while (start < line.size() && isBlank(line[start])) {
        ++start;
    }
    if (start == line.size() || line[start] == '#') {
        return true;
    }
    size_t pos = start;
    int64_t id = 0;
    while (pos < line.size() && line[pos] >= '0' && line[pos] <= '9') {
        id = id * 10 + (line[pos++] - '0');
        if (id > INT32_MAX) {
            return fail(where, "id out of range");
        }
    }
    if (pos == start || pos == line.size() || !isBlank(line[pos])) {
        return fail(where, "expected a numeric id, a tab or spaces, then the text");
    }
    while (pos < line.size() && isBlank(line[pos])) {
        ++pos;
    }
    size_t end = line.size();
    while (end > pos && isBlank(line[end - 1])) {
        --end;
    }
    if (end == pos) {
        return fail(where, "id " + std::to_string(id) + " has no text");
    }
    Entry entry{{}, where};
    if (!convertText(line.substr(pos, end - pos), where, entry.text)) {
        return false;
    }
    auto [it, added] = table.emplace(static_cast<int32_t>(id), entry);
    if (!added) {
        return fail(where, "duplicate id " + std::to_string(id) + " (first at " + it->second.origin + ")");
    }
    return true;
}

bool parseFile(const std::string& path, std::map<int32_t, Entry>& table) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return fail(path, "cannot be read");
    }
    std::string line;
    bool ok = true;
    for (int number = 1; std::getline(in, line); ++number) {
        ok = parseLine(line, path + ":" + std::to_string(number), table) && ok;
    }
    return ok;
}

std::string cLiteral(const std::string& bytes) {
    std::string out = "\"";
    for (char ch : bytes) {
        const auto c = static_cast<uint8_t>(ch);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            out += ch;
        } else {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        }
    }
    return out + "\"";
}

std::string generate(const std::map<int32_t, Entry>& table) {
    std::ostringstream out;
    out << "// Generated from data/strings by velmora_strings; do not edit.\n"
        << "#include <cstddef>\n#include \"app/toolkit/StringTable.h\"\n\n"
        << "extern const StringTableEntry kStringTableEntries[] = {\n";
    uint32_t offset = 0;
    std::string text;
    for (const auto& [id, entry] : table) {
        out << "    {" << id << ", " << offset << ", " << entry.text.size() << "},\n";
        offset += static_cast<uint32_t>(entry.text.size());
        text += entry.text;
    }
    if (table.empty()) {
        out << "    {0, 0, 0},\n";
    }
    out << "};\nextern const size_t kStringTableEntryCount = " << table.size() << ";\n"
        << "extern const char kStringTableText[] =\n";
    if (text.empty()) {
        out << "    \"\"";
    }
    for (size_t i = 0; i < text.size(); i += 64) {
        out << "    " << cLiteral(text.substr(i, 64)) << (i + 64 < text.size() ? "\n" : "");
    }
    out << ";\n";
    return out.str();
}

// Writes only when the content changed, so an unchanged table does not rebuild the program.
bool writeIfChanged(const std::string& path, const std::string& content) {
    std::ifstream old(path, std::ios::binary);
    if (old) {
        std::ostringstream current;
        current << old.rdbuf();
        if (current.str() == content) {
            return true;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    return out.good() || fail(path, "cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: velmora_strings OUTPUT.cpp [INPUT.txt ...]\n"
        "Compiles the string lists into the C++ source of the toolkit's string table; the source is\n"
        "rewritten only when it changes.\n";
    if (auto answered = tools::answerHelpOrUnknownOption(argc, argv, kUsage)) {
        return *answered;
    }
    if (argc < 2) {
        std::cerr << kUsage;
        return 2;
    }
    std::vector<std::string> inputs(argv + 2, argv + argc);
    std::sort(inputs.begin(), inputs.end());  // messages name the same first file whatever the glob order
    std::map<int32_t, Entry> table;
    bool ok = true;
    for (const std::string& input : inputs) {
        ok = parseFile(input, table) && ok;
    }
    if (!ok) {
        return 1;
    }
    return writeIfChanged(argv[1], generate(table)) ? 0 : 1;
}
