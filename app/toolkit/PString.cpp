/*
 * Implements a capped string whose text sits behind a length byte and in front of a zero byte.
 * Nearly all changes to the text end in setLength, which keeps those two bytes in step, and the
 * assigning and appending methods reach it through appendBytes, where overlong input is cut.
 * Assigning is emptying followed by appending, so both share that one cut. Reading from a stream
 * is stricter: a stored length above the capacity also marks the stream bad.
 */
#include "app/toolkit/PString.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "app/toolkit/FileStream.h"
#include "app/toolkit/Random.h"
#include "app/toolkit/StringTable.h"

namespace {

constexpr int32_t kMaxCapacity = 255;
constexpr int32_t kLettersInAlphabet = 26;

uint8_t upperAscii(uint8_t c) {
    return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

}  // namespace

// Requires 0 <= n <= capacity_. The buffer has two bytes more than the capacity, so the zero byte
// still fits at n == capacity_.
void PString::setLength(int32_t n) {
    text_[0] = static_cast<uint8_t>(n);
    text_[n + 1] = 0;
}

// Copies what fits and drops the rest silently: with capacity 15 and length 12, five characters
// offered leave three taken.
void PString::appendBytes(const char* chars, size_t n) {
    const size_t room = static_cast<size_t>(capacity_ - length());
    const size_t taken = std::min(n, room);
    // An empty view may carry a null data pointer, which must not reach memcpy.
    if (taken > 0) {
        std::memcpy(text_ + 1 + length(), chars, taken);
    }
    setLength(length() + static_cast<int32_t>(taken));
}

void PString::assign(std::string_view text) {
    setLength(0);
    appendBytes(text.data(), text.size());
}

void PString::assign(const char* text) {
    if (text == nullptr) {
        setLength(0);
        return;
    }
    // Look no further than the capacity: the source need not be terminated within reach.
    const size_t n = strnlen(text, static_cast<size_t>(capacity_));
    assign(std::string_view(text, n));
}

void PString::loadResource(int32_t id) {
    assign(stringTableText(id));
}

void PString::appendResource(int32_t id) {
    PString255 loaded;
    loaded.loadResource(id);
    append(loaded);
}

void PString::assignNumber(int32_t value) {
    setLength(0);
    appendNumber(value);
}

// The longest int32_t, -2147483648, takes 11 characters, so the conversion cannot run out of
// buffer.
void PString::appendNumber(int32_t value) {
    char digits[16];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    (void)error;
    appendBytes(digits, static_cast<size_t>(end - digits));
}

void PString::assignPascal(const uint8_t* source) {
    if (source == nullptr) {
        setLength(0);
        return;
    }
    // The length comes from the first byte, so zero bytes inside the text are kept.
    assign(std::string_view(reinterpret_cast<const char*>(source + 1), source[0]));
}

void PString::assignFrom(const PString& other) {
    // Assigning empties the target first, which would overwrite the first character of the source
    // if both were the same string.
    if (&other != this) {
        assignPascal(other.text_);
    }
}

// Appending a string to itself works: the copy starts behind the current text and is never longer
// than it.
void PString::append(const PString& other) {
    appendBytes(other.cString(), static_cast<size_t>(other.length()));
}

void PString::appendCString(const char* text) {
    if (text != nullptr) {
        appendBytes(text, strnlen(text, kMaxCapacity));
    }
}

// Writes sign, whole part, point and fraction in turn. For 1.0625 with 3 decimals the fraction
// becomes 62, one zero is put in front, and the result is 1.062.
void PString::appendReal(float value, int32_t decimals) {
    double v = value;
    if (v < 0) {
        appendChar('-');
        v = -v;
    }
    const double whole = std::trunc(v);
    char digits[48];
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(whole));
    (void)error;
    appendBytes(digits, static_cast<size_t>(end - digits));
    appendChar('.');
    const auto fraction = static_cast<int64_t>((v - whole) * std::pow(10.0, decimals));
    auto [fractionEnd, fractionError] = std::to_chars(digits, digits + sizeof digits, fraction);
    (void)fractionError;
    const auto fractionDigits = static_cast<int32_t>(fractionEnd - digits);
    // The fraction was converted as an integer and has lost its leading zeros; without these,
    // 1.062 would read 1.62.
    for (int32_t i = fractionDigits; i < decimals; ++i) {
        appendChar('0');
    }
    appendBytes(digits, static_cast<size_t>(fractionDigits));
}

void PString::appendChar(char c) {
    if (length() < capacity_) {
        appendBytes(&c, 1);
    }
}

void PString::padSpaces(int32_t n) {
    const int32_t spaces = std::min(n, capacity_ - length());
    for (int32_t i = 0; i < spaces; ++i) {
        text_[1 + length() + i] = ' ';
    }
    // The length changes only after the loop, because the loop computes its positions from the old
    // one. A negative n or a full string changes nothing.
    if (spaces > 0) {
        setLength(length() + spaces);
    }
}

void PString::randomLetters() {
    setLength(0);
    padRandomLetters();
}

void PString::padRandomLetters() {
    // Runs from the last position down to the end of the existing text, which stays as it is. The
    // length is raised afterwards since it is the loop's limit.
    for (int32_t position = capacity_; position > length(); --position) {
        const bool lower = randomBelow(2) != 0;
        const int32_t letter = randomBelow(kLettersInAlphabet);
        text_[position] = static_cast<uint8_t>((lower ? 'a' : 'A') + letter);
    }
    setLength(capacity_);
}

char PString::charAt(int32_t index) const {
    if (index < 0 || index >= length()) {
        return 0;
    }
    return static_cast<char>(text_[index + 1]);
}

// A negative n counts as 0, so dropLast with more than the whole length empties the string. An n
// at or above the length leaves the text unchanged.
void PString::truncate(int32_t n, bool keepFirst) {
    n = std::max(n, 0);
    if (n >= length()) {
        return;
    }
    // Keeping the last 4 of "abcdef" moves "cdef" to the front; the two ranges overlap, hence
    // memmove.
    if (!keepFirst) {
        std::memmove(text_ + 1, text_ + 1 + (length() - n), static_cast<size_t>(n));
    }
    setLength(n);
}

bool PString::equals(const PString& other) const {
    return length() == other.length() &&
           std::memcmp(text_ + 1, other.text_ + 1, static_cast<size_t>(length())) == 0;
}

// Orders by unsigned byte values, so bytes above 127 come after ASCII, and a string that is a
// prefix of the other comes first. Without case, letters compare as capitals, which puts them
// before '_'.
int PString::compare(const PString& other, bool caseSensitive) const {
    if (empty()) {
        return other.empty() ? 0 : -1;
    }
    if (other.empty()) {
        return 1;
    }
    const int32_t shorter = std::min(length(), other.length());
    for (int32_t i = 1; i <= shorter; ++i) {
        uint8_t mine = text_[i];
        uint8_t theirs = other.text_[i];
        if (!caseSensitive) {
            mine = upperAscii(mine);
            theirs = upperAscii(theirs);
        }
        if (mine != theirs) {
            return mine < theirs ? -1 : 1;
        }
    }
    if (length() == other.length()) {
        return 0;
    }
    return length() < other.length() ? -1 : 1;
}

void PString::readFrom(FileStream& stream) {
    const int32_t stored = stream.readByte();
    const int32_t kept = std::min(stored, static_cast<int32_t>(capacity_));
    stream.readBytes(text_ + 1, static_cast<size_t>(kept));
    // A failed read leaves an empty string rather than partly filled characters.
    setLength(stream.ok() ? kept : 0);
    if (stored > capacity_) {
        // Written by a larger string than the record holds: the file is not what this reader expects.
        stream.markBad();
    }
}

void PString::writeTo(FileStream& stream) const {
    // Length byte and text are adjacent, so one write covers both; the closing zero is not stored.
    stream.writeBytes(text_, static_cast<size_t>(length()) + 1);
}
