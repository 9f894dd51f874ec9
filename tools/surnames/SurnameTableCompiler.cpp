// Compiles the leaders' surname lists (data/names/*.txt) into a C++ source that the unit library links.
//   velmora_surnames OUTPUT.cpp LIST.txt:COUNT:WIDTH ...   (one list per nationality, in nationality order)
// A list holds one surname a line in UTF-8. Each is stored in the Western code page (1252) in an entry of
// WIDTH bytes that ends with at least one zero byte; Polish letters that the page lacks become their plain
// letters. A list with another count, an empty or blank-edged line, a name too wide, a repeated name or a
// character the page cannot hold fails the build.

#include <cctype>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/CodePage1252.h"
#include "tools/common/ToolArguments.h"

namespace {

struct ListSpec {
    std::string path;
    int32_t count = 0;
    int32_t width = 0;
};

bool fail(const std::string& where, const std::string& what) {
    std::cerr << where << ": error: " << what << "\n";
    return false;
}

/// The plain letter of a Polish letter outside code page 1252; 0 for any other character.
char plainPolishLetter(char32_t c) {
    static constexpr std::pair<char32_t, char> kLetters[] = {
        {U'ą', 'a'}, {U'ć', 'c'}, {U'ę', 'e'}, {U'ł', 'l'}, {U'ń', 'n'}, {U'ś', 's'},
        {U'ź', 'z'}, {U'ż', 'z'}, {U'Ą', 'A'}, {U'Ć', 'C'}, {U'Ę', 'E'}, {U'Ł', 'L'},
        {U'Ń', 'N'}, {U'Ś', 'S'}, {U'Ź', 'Z'}, {U'Ż', 'Z'},
    };
    for (const auto& [letter, plain] : kLetters) {
        if (letter == c) {
            return plain;
        }
    }
    return 0;
}

/// The 1252 bytes of a UTF-8 name, with the Polish letters made plain.
bool toCodePage(const std::string& utf8, const std::string& where, std::string& out) {
    out.clear();
    for (size_t pos = 0; pos < utf8.size();) {
        const std::optional<char32_t> c = platform::nextUtf8(utf8, pos);
        if (!c) {
            return fail(where, "the line is not valid UTF-8");
        }
        if (const std::optional<uint8_t> byte = platform::byteOf1252(*c); byte && *byte >= 0x20) {
            out += static_cast<char>(*byte);
        } else if (const char plain = plainPolishLetter(*c); plain != 0) {
            out += plain;
        } else {
            return fail(where, "a character that code page 1252 cannot hold");
        }
    }
    return true;
}

std::string folded(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

bool parseSpec(const std::string& argument, ListSpec& spec) {
    const size_t second = argument.rfind(':');
    const size_t first = second == std::string::npos ? std::string::npos : argument.rfind(':', second - 1);
    if (first == std::string::npos || first == 0) {
        return fail(argument, "expected LIST.txt:COUNT:WIDTH");
    }
    spec.path = argument.substr(0, first);
    try {
        spec.count = std::stoi(argument.substr(first + 1, second - first - 1));
        spec.width = std::stoi(argument.substr(second + 1));
    } catch (...) {
        return fail(argument, "the count and width must be numbers");
    }
    if (spec.count <= 0 || spec.width < 2) {
        return fail(argument, "a list needs a count above 0 and a width of 2 or more");
    }
    return true;
}

bool readList(const ListSpec& spec, std::vector<std::string>& names) {
    std::ifstream in(spec.path, std::ios::binary);
    if (!in) {
        return fail(spec.path, "cannot be read");
    }
    std::set<std::string> seen;
    std::string line;
    int32_t number = 0;
    bool ok = true;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::string where = spec.path + ":" + std::to_string(number);
        std::string name;
        if (line.empty()) {
            ok = fail(where, "an empty entry");
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(line.front())) ||
            std::isspace(static_cast<unsigned char>(line.back()))) {
            ok = fail(where, "blanks before or after the name");
            continue;
        }
        if (!toCodePage(line, where, name)) {
            ok = false;
            continue;
        }
        if (static_cast<int32_t>(name.size()) > spec.width - 1) {
            ok = fail(where, "\"" + line + "\" has " + std::to_string(name.size()) + " letters, at most " +
                                 std::to_string(spec.width - 1) + " fit");
            continue;
        }
        if (!seen.insert(folded(name)).second) {
            ok = fail(where, "\"" + line + "\" is already in the list");
            continue;
        }
        names.push_back(name);
    }
    if (number != spec.count) {
        ok =
            fail(spec.path, std::to_string(number) + " names, the table holds " + std::to_string(spec.count));
    }
    return ok;
}

/// A C string literal of 1252 bytes: octal escapes for all but plain printable ASCII.
std::string literal(const std::string& bytes) {
    std::ostringstream out;
    out << '"';
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            out << static_cast<char>(c);
        } else {
            out << '\\' << static_cast<char>('0' + (c >> 6)) << static_cast<char>('0' + ((c >> 3) & 7))
                << static_cast<char>('0' + (c & 7));
        }
    }
    out << '"';
    return out.str();
}

std::string source(const std::vector<ListSpec>& specs, const std::vector<std::vector<std::string>>& lists) {
    std::ostringstream out;
    out << "// Generated by velmora_surnames from data/names; do not edit.\n"
        << "#include \"units/SurnameTables.h\"\n\nnamespace {\n\n";
    for (size_t n = 0; n < lists.size(); ++n) {
        out << "const char kSurnames" << n << "[" << specs[n].count << "][" << specs[n].width << "] = {\n";
        for (const std::string& name : lists[n]) {
            out << "    " << literal(name) << ",\n";
        }
        out << "};\n\n";
    }
    out << "const SurnameTable kTables[] = {\n";
    for (size_t n = 0; n < lists.size(); ++n) {
        out << "    {&kSurnames" << n << "[0][0], " << specs[n].count << ", " << specs[n].width << "},\n";
    }
    out << "};\n\n}  // namespace\n\n"
        << "int32_t surnameTableCount() {\n    return " << lists.size() << ";\n}\n\n"
        << "const SurnameTable* surnameTable(int32_t nationality) {\n"
        << "    return nationality >= 0 && nationality < surnameTableCount() ? &kTables[nationality] : "
           "nullptr;\n"
        << "}\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    constexpr const char* kUsage =
        "usage: velmora_surnames OUTPUT.cpp LIST.txt:COUNT:WIDTH ...\n"
        "Compiles the leaders' surname lists, one a nationality in nationality order, into the C++ source\n"
        "the unit library links.\n";
    if (auto answered = tools::answerHelpOrUnknownOption(argc, argv, kUsage)) {
        return *answered;
    }
    if (argc < 3) {
        std::cerr << kUsage;
        return 2;
    }
    std::vector<ListSpec> specs;
    std::vector<std::vector<std::string>> lists;
    bool ok = true;
    for (int i = 2; i < argc; ++i) {
        ListSpec spec;
        std::vector<std::string> names;
        if (!parseSpec(argv[i], spec)) {
            ok = false;
            continue;
        }
        ok = readList(spec, names) && ok;
        specs.push_back(spec);
        lists.push_back(std::move(names));
    }
    if (!ok) {
        return 1;
    }
    const std::string text = source(specs, lists);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::cerr << argv[1] << ": error: cannot be written\n";
        return 1;
    }
    return 0;
}
