/*
 * Turns the text form of a unit table into raw row bytes and back, steered by the table's field
 * specs. Reading goes line by line through a small state machine that collects assignments, and
 * bytes are written only when the whole file has passed without a structural error. Writing leaves
 * out zero rows, zero fields and trailing zeros, and reading starts from zeroed rows, so the two
 * fit together. The store and append helpers for a field type are pairs: a change to the text of
 * one needs the same change in the other.
 */
#include "tools/unitdb/UnitTextFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include "platform/CodePage1252.h"
#include "units/UnitTypes.h"

namespace {

// Bounds the memory that applyRows sets aside for a mistyped row count.
constexpr int kMaxRows = 4096;

struct ElementKindName {
    int32_t kind;
    const char* name;
};
// Both directions use this list. A kind without a word is written as its number, and elementKind
// accepts numbers as well.
constexpr ElementKindName kElementKinds[] = {{0, "infantry"}, {1, "vehicle"}, {4, "formation"}};

// Taking off \r as well lets files with CRLF line ends read the same as those with LF.
std::string_view trim(std::string_view s) {
    size_t begin = s.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) {
        return {};
    }
    size_t end = s.find_last_not_of(" \t\r");
    return s.substr(begin, end - begin + 1);
}

// Everything before a '#' that is not inside a quoted text.
std::string_view stripComment(std::string_view line) {
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        // Skipping the character after a backslash keeps \" from ending the text. In name = "A
        // \"#1\"" # old the first # is kept and the second starts the comment.
        if (quoted && line[i] == '\\') {
            ++i;
        } else if (line[i] == '"') {
            quoted = !quoted;
        } else if (!quoted && line[i] == '#') {
            return line.substr(0, i);
        }
    }
    return line;
}

// Returns at least one part, and empty parts are kept: "1,,2" gives "1", "" and "2", so that the
// storing step can refuse the gap.
std::vector<std::string_view> split(std::string_view s, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(separator, start);
        parts.push_back(
            trim(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start)));
        if (at == std::string_view::npos) {
            return parts;
        }
        start = at + 1;
    }
}

// Empty parts from runs of spaces are dropped. A tab does not separate words.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    for (std::string_view part : split(s, ' ')) {
        if (!part.empty()) {
            out.push_back(part);
        }
    }
    return out;
}

// Accepts decimal or 0x digits with an optional minus before either, so -0x10 is -16. The whole
// text has to be used up: 12a, a lone 0x and a value beyond long long give nothing.
std::optional<long long> parseInteger(std::string_view s) {
    bool negative = !s.empty() && s[0] == '-';
    if (negative) {
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    long long value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

std::optional<long long> parseInRange(std::string_view s, long long low, long long high) {
    std::optional<long long> value = parseInteger(s);
    if (!value || *value < low || *value > high) {
        return std::nullopt;
    }
    return value;
}

// Uses memcpy because a field's address in the row need not be aligned for T. The bytes are in the
// machine's own order.
template <typename T>
void store(uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof value);
}
template <typename T>
T load(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// The limits of T decide what fits, for hex too: 0xFFFF is 65535 and is refused for int16_t. A
// refused value leaves the row untouched.
template <typename T>
bool storeInteger(std::string_view s, uint8_t* at) {
    std::optional<long long> v =
        parseInRange(s, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    if (v) {
        store<T>(at, static_cast<T>(*v));
    }
    return v.has_value();
}

bool storeFloat(std::string_view s, uint8_t* at) {
    float value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // from_chars also accepts inf and nan, which the last test refuses.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) {
        return false;
    }
    store<float>(at, value);
    return true;
}

// Two int16_t side by side, thickness first, as appendValue reads them back through ArmorPlate:
// "80/30" puts 80 at offset 0 and 30 at offset 2.
bool storePlate(std::string_view s, uint8_t* at) {
    std::vector<std::string_view> parts = split(s, '/');
    return parts.size() == 2 && storeInteger<int16_t>(parts[0], at) &&
           storeInteger<int16_t>(parts[1], at + 2);
}

std::optional<int32_t> elementKind(std::string_view word) {
    for (const ElementKindName& k : kElementKinds) {
        if (word == k.name) {
            return k.kind;
        }
    }
    std::optional<long long> v = parseInRange(word, 0, std::numeric_limits<int32_t>::max());
    return v ? std::optional<int32_t>(static_cast<int32_t>(*v)) : std::nullopt;
}

// "count kind index": e.g. "3 infantry 12".
bool storeElement(std::string_view s, uint8_t* at) {
    std::vector<std::string_view> w = words(s);
    if (w.size() != 3) {
        return false;
    }
    std::optional<int32_t> kind = elementKind(w[1]);
    std::optional<long long> count = parseInRange(w[0], 0, 255);
    std::optional<long long> index = parseInRange(w[2], 0, std::numeric_limits<int16_t>::max());
    // The three parts are checked before anything is stored, so a bad element leaves the bytes as
    // they are.
    if (!kind || !count || !index) {
        return false;
    }
    FormationElement element{};
    element.kind = *kind;
    element.count = static_cast<uint8_t>(*count);
    element.typeIndex = static_cast<int16_t>(*index);
    store(at, element);
    return true;
}

std::optional<std::string> unquote(std::string_view s) {
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') {
        return std::nullopt;
    }
    std::string out;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            return std::nullopt;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i + 1 >= s.size()) {
            return std::nullopt;
        }
        // Here i stands on the x; two digits and the closing quote must follow, hence i + 3. \x00
        // is refused because zero ends a stored text. The byte is added before the conversion to
        // 1252, so above 7F it counts as part of a UTF-8 sequence.
        if (s[i] == 'x' && i + 3 < s.size()) {
            std::optional<long long> code = parseInRange(std::string("0x") += s.substr(i + 1, 2), 1, 255);
            if (!code) {
                return std::nullopt;
            }
            out += static_cast<char>(*code);
            i += 2;
        } else if (s[i] == '"' || s[i] == '\\') {
            out += s[i];
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// Writes the text value s into a Text field; an error message or empty on success.
std::string storeText(const FieldSpec& field, std::string_view s, uint8_t* row) {
    std::optional<std::string> utf8 = unquote(s);
    if (!utf8) {
        return "expected a text in double quotes";
    }
    std::optional<std::string> bytes = platform::utf8To1252(*utf8);
    if (!bytes) {
        return "holds a character outside code page 1252";
    }
    // The length is counted in 1252 bytes and one is kept for the ending zero: a stride of 16
    // takes 15 characters.
    if (bytes->size() >= field.stride) {
        return "longer than " + std::to_string(field.stride - 1) + " characters";
    }
    if (bytes->find('\0') != std::string::npos) {
        return "holds a zero character";
    }
    // Clears the field first, so nothing of a longer default text is left behind a shorter one.
    std::memset(row + field.offset, 0, field.stride);
    std::memcpy(row + field.offset, bytes->data(), bytes->size());
    return {};
}

bool storeValue(FieldType type, std::string_view s, uint8_t* at) {
    switch (type) {
        case FieldType::I8:
            return storeInteger<int8_t>(s, at);
        case FieldType::U8:
            return storeInteger<uint8_t>(s, at);
        case FieldType::I16:
            return storeInteger<int16_t>(s, at);
        case FieldType::U16:
            return storeInteger<uint16_t>(s, at);
        case FieldType::I32:
            return storeInteger<int32_t>(s, at);
        case FieldType::F32:
            return storeFloat(s, at);
        case FieldType::Plate:
            return storePlate(s, at);
        case FieldType::Element:
            return storeElement(s, at);
        case FieldType::Text:
            break;
    }
    // Text has no storage here; storeField sends it to storeText before this is reached.
    return false;
}

// The ranges in these words must match what storeValue accepts.
const char* typeDescription(FieldType type) {
    switch (type) {
        case FieldType::I8:
            return "a whole number from -128 to 127";
        case FieldType::U8:
            return "a whole number from 0 to 255";
        case FieldType::I16:
            return "a whole number from -32768 to 32767";
        case FieldType::U16:
            return "a whole number from 0 to 65535";
        case FieldType::I32:
            return "a 32-bit whole number";
        case FieldType::F32:
            return "a finite number";
        case FieldType::Plate:
            return "thickness/slope";
        case FieldType::Element:
            return "count kind row (kind infantry, vehicle or formation)";
        case FieldType::Text:
            break;
    }
    return "text";
}

// Writes one field's value text into a row; an error message or empty on success.
std::string storeField(const FieldSpec& field, std::string_view text, uint8_t* row) {
    if (field.type == FieldType::Text) {
        return storeText(field, text, row);
    }
    std::vector<std::string_view> values = split(text, ',');
    if (values.size() > field.count) {
        return "holds " + std::to_string(values.size()) + " values, the field has room for " +
               std::to_string(field.count);
    }
    // A shorter list replaces a longer default whole: after "1, 2, 3" the value "9" leaves 9, 0,
    // 0. Just the value's own bytes are cleared, not the full stride, as other fields may lie
    // between.
    for (int i = 0; i < field.count; ++i) {
        std::memset(row + field.offset + i * field.stride, 0, fieldTypeSize(field.type));
    }
    for (size_t i = 0; i < values.size(); ++i) {
        if (!storeValue(field.type, values[i], row + field.offset + i * field.stride)) {
            return "'" + std::string(values[i]) + "' is not " + typeDescription(field.type);
        }
    }
    return {};
}

/// One `field = value` line waiting to be applied to a row.
struct Assignment {
    // Points into the table spec, so readAssignment can detect repeats by comparing addresses.
    const FieldSpec* field;
    std::string value;
    int line;
};

// Reads one table file in two passes: readLine sorts lines into the header, the defaults and the
// rows, then applyRows converts the values to bytes. Value errors therefore show up only when the
// structure has no errors. The constructor keeps references, so name, table and error list must
// outlive the reader.
class TableReader {
public:
    TableReader(const std::string& name, ParsedTable& out, std::vector<std::string>& errors)
        : name_(name), out_(out), errors_(errors) {}

    bool read(std::string_view text) {
        int lineNumber = 0;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
            readLine(trim(stripComment(line)), ++lineNumber);
            if (end == std::string_view::npos) {
                break;
            }
            start = end + 1;
        }
        // Checked only when nothing else was reported, so a misspelt table name does not bring a
        // second message about the missing line.
        if (out_.spec == nullptr && errors_.empty()) {
            error(lineNumber, "no 'table =' line names the table");
        }
        if (rowCount_ < 0 && errors_.empty()) {
            error(lineNumber, "no 'rows =' line gives the row count");
        }
        if (errors_.empty()) {
            applyRows();
        }
        return errors_.empty();
    }

private:
    void error(int line, const std::string& message) {
        errors_.push_back(name_ + ":" + std::to_string(line) + ": " + message);
    }

    void readLine(std::string_view line, int number) {
        if (line.empty()) {
            return;
        }
        if (line.front() == '[') {
            readSection(line, number);
            return;
        }
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            error(number, "expected 'field = value'");
            return;
        }
        std::string key(trim(line.substr(0, eq)));
        std::string_view value = trim(line.substr(eq + 1));
        if (section_ == Section::Header) {
            readHeader(key, value, number);
        } else {
            readAssignment(key, value, number);
        }
    }

    void readHeader(const std::string& key, std::string_view value, int number) {
        if (key == "table") {
            out_.spec = findTableSpec(std::string(value).c_str());
            if (out_.spec == nullptr) {
                error(number, "'" + std::string(value) + "' is not a unit table");
            }
        } else if (key == "rows") {
            std::optional<long long> rows = parseInRange(value, 1, kMaxRows);
            if (!rows) {
                error(number, "the row count must be a number from 1 to " + std::to_string(kMaxRows));
            } else {
                rowCount_ = static_cast<int>(*rows);
            }
        } else {
            error(number, "'" + key + "' before the first row; only 'table' and 'rows' belong there");
        }
    }

    void readSection(std::string_view line, int number) {
        // The row count bounds the index in [row N] and the spec resolves field names, so both
        // have to be known first. Skipped then swallows the assignments up to the next header, so
        // one bad header yields one message.
        if (out_.spec == nullptr || rowCount_ < 0) {
            error(number, "'table =' and 'rows =' come before the first section");
            section_ = Section::Skipped;
            return;
        }
        if (line.back() != ']') {
            error(number, "a section header ends with ']'");
            section_ = Section::Skipped;
            return;
        }
        std::vector<std::string_view> w = words(line.substr(1, line.size() - 2));
        if (w.size() == 1 && w[0] == "defaults") {
            section_ = Section::Defaults;
            // A new [defaults] replaces the earlier one in full and affects the rows after it;
            // rows already started hold their own copies.
            defaults_.clear();
            return;
        }
        std::optional<long long> index =
            w.size() == 2 && w[0] == "row" ? parseInRange(w[1], 0, rowCount_ - 1) : std::nullopt;
        if (!index) {
            error(number, "expected [defaults] or [row N] with N from 0 to " + std::to_string(rowCount_ - 1));
            section_ = Section::Skipped;
            return;
        }
        int row = static_cast<int>(*index);
        if (rowLines_.count(row) != 0) {
            error(number, "row " + std::to_string(row) + " was already given on line " +
                              std::to_string(rowLines_[row]));
            section_ = Section::Skipped;
            return;
        }
        section_ = Section::Row;
        currentRow_ = row;
        rowLines_[row] = number;
        // The row starts with a copy of the defaults, and the count marks where its own lines
        // begin: with two defaults, the row's first line has index 2.
        rows_[row] = defaults_;
        defaultCounts_[row] = defaults_.size();
    }

    void readAssignment(const std::string& key, std::string_view value, int number) {
        if (section_ == Section::Skipped) {
            return;
        }
        const FieldSpec* field = findField(*out_.spec, key.c_str());
        if (field == nullptr) {
            error(number, "'" + key + "' is not a field of " + out_.spec->name);
            return;
        }
        const bool inDefaults = section_ == Section::Defaults;
        std::vector<Assignment>& target = inDefaults ? defaults_ : rows_[currentRow_];
        // A row's own line may override a default, but not another line of the same row.
        size_t firstOwn = inDefaults ? 0 : defaultCounts_[currentRow_];
        for (size_t i = firstOwn; i < target.size(); ++i) {
            if (target[i].field == field) {
                error(number, "'" + key + "' was already given on line " + std::to_string(target[i].line));
                return;
            }
        }
        // Values are not checked yet. Being appended after the defaults, a row's own line is
        // applied later and wins.
        target.push_back({field, std::string(value), number});
    }

    void applyRows() {
        const TableSpec& spec = *out_.spec;
        // Zero is the value of whatever the text leaves out, including rows without a section. The
        // cast makes the product a size_t.
        out_.rows.assign(static_cast<size_t>(rowCount_) * spec.rowSize, 0);
        for (auto& [row, assignments] : rows_) {
            uint8_t* bytes = out_.rows.data() + static_cast<size_t>(row) * spec.rowSize;
            // Defaults are converted anew for each row, so a bad default is reported once per row
            // that took it, even where the row overrides it.
            for (const Assignment& a : assignments) {
                std::string problem = storeField(*a.field, a.value, bytes);
                if (!problem.empty()) {
                    error(a.line, "row " + std::to_string(row) + ", " + a.field->name + ": " + problem);
                }
            }
        }
    }

    enum class Section { Header, Defaults, Row, Skipped };

    const std::string& name_;
    ParsedTable& out_;
    std::vector<std::string>& errors_;
    Section section_ = Section::Header;
    int rowCount_ = -1;
    int currentRow_ = -1;
    std::vector<Assignment> defaults_;
    std::map<int, std::vector<Assignment>> rows_;  // ordered: rows are applied by index
    std::map<int, size_t> defaultCounts_;          // how many of a row's assignments came from defaults
    std::map<int, int> rowLines_;
};

bool allZero(const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

// to_chars without a precision gives the shortest digits that read back as the same float: 0.1f is
// written 0.1.
void appendNumber(std::string& out, float value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, ec == std::errc() ? end : buffer);
}

std::string quoted(std::string_view bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char c : platform::cp1252ToUtf8(bytes)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // A tab becomes \x09. The unsigned cast in the test keeps UTF-8 bytes from 0x80 up out
            // of this branch where char is signed.
            out += "\\x";
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

void appendValue(std::string& out, FieldType type, bool hex, const uint8_t* at) {
    switch (type) {
        case FieldType::I8:
            out += std::to_string(load<int8_t>(at));
            return;
        case FieldType::U8:
            out += std::to_string(load<uint8_t>(at));
            return;
        case FieldType::I16:
            out += std::to_string(load<int16_t>(at));
            return;
        case FieldType::U16:
        case FieldType::I32: {
            long long v = type == FieldType::U16 ? load<uint16_t>(at) : load<int32_t>(at);
            // Hex is for values from 0 up: 255 gives 0xFF. A -1 would print as sixteen F digits,
            // which parseInteger cannot read back.
            if (hex && v >= 0) {
                char buffer[24];
                std::snprintf(buffer, sizeof buffer, "0x%llX", v);
                out += buffer;
            } else {
                out += std::to_string(v);
            }
            return;
        }
        case FieldType::F32:
            appendNumber(out, load<float>(at));
            return;
        case FieldType::Plate: {
            ArmorPlate plate = load<ArmorPlate>(at);
            out += std::to_string(plate.thickness) + "/" + std::to_string(plate.slope);
            return;
        }
        case FieldType::Element: {
            FormationElement e = load<FormationElement>(at);
            std::string kind = std::to_string(e.kind);
            for (const ElementKindName& k : kElementKinds) {
                if (k.kind == e.kind) {
                    kind = k.name;
                }
            }
            out += std::to_string(e.count) + " " + kind + " " + std::to_string(e.typeIndex);
            return;
        }
        case FieldType::Text:
            return;
    }
}

void appendField(std::string& out, const FieldSpec& field, const uint8_t* row) {
    const uint8_t* at = row + field.offset;
    if (field.type == FieldType::Text) {
        const char* text = reinterpret_cast<const char*>(at);
        // A text that fills its field has no ending zero, so the length then is the whole stride.
        const void* end = std::memchr(text, 0, field.stride);
        size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - text) : field.stride;
        if (length > 0) {
            out += std::string(field.name) + " = " + quoted(std::string_view(text, length)) + "\n";
        }
        return;
    }
    const int size = fieldTypeSize(field.type);
    int last = -1;
    // Finds the last value with a nonzero byte; the zeros after it are left out, as storeField
    // puts them back. 0, 5, 0, 0 is written "0, 5", and a field of zeros gives no line. The test
    // is on bytes, so a float -0 is kept.
    for (int i = 0; i < field.count; ++i) {
        if (!allZero(at + i * field.stride, size)) {
            last = i;
        }
    }
    if (last < 0) {
        return;
    }
    out += std::string(field.name) + " = ";
    for (int i = 0; i <= last; ++i) {
        if (i > 0) {
            out += ", ";
        }
        appendValue(out, field.type, field.hex, at + i * field.stride);
    }
    out += "\n";
}

}  // namespace

bool parseTableText(std::string_view text, const std::string& name, ParsedTable& out,
                    std::vector<std::string>& errors) {
    // The reader takes an empty error list as success, so it gets a list of its own; messages from
    // earlier files in errors would otherwise fail this one.
    std::vector<std::string> own;
    bool ok = TableReader(name, out, own).read(text);
    errors.insert(errors.end(), own.begin(), own.end());
    return ok;
}

std::string formatTableText(const TableSpec& spec, std::span<const uint8_t> rows) {
    const size_t count = rows.size() / spec.rowSize;
    std::string out = std::string("table = ") + spec.name + "\nrows = " + std::to_string(count) + "\n";
    for (size_t r = 0; r < count; ++r) {
        const uint8_t* row = rows.data() + r * spec.rowSize;
        // A zero row needs no section: the count in 'rows =' covers it and applyRows fills it with
        // zeros.
        if (allZero(row, spec.rowSize)) {
            continue;
        }
        out += "\n[row " + std::to_string(r) + "]\n";
        for (const FieldSpec& field : spec.fields) {
            appendField(out, field, row);
        }
    }
    return out;
}
