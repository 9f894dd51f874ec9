#pragma once
#include <cstdint>
#include <string_view>

#include "app/toolkit/Streamable.h"

/// A length-prefixed string of fixed capacity: a length byte, the characters, then a zero byte so the text
/// can go to calls that want a zero-terminated string. Every operation cuts at the capacity instead of
/// overflowing. Objects are made in one of the capacity classes `PString15` to `PString255`.
class PString : public Streamable {
public:
    PString(const PString&) = delete;
    /// Copies the other string's text, cut to this capacity.
    PString& operator=(const PString& other) {
        assignFrom(other);
        return *this;
    }

    /// Reads the length byte and the characters; a length beyond the capacity marks the stream bad.
    void read(FileStream& stream) override { readFrom(stream); }
    /// Writes the length byte and the characters.
    void write(FileStream& stream) const override { writeTo(stream); }
    void readFrom(FileStream& stream);
    void writeTo(FileStream& stream) const;

    /// Replaces the text by string-table entry id; empty when there is none.
    void loadResource(int32_t id);
    /// Appends string-table entry id.
    void appendResource(int32_t id);
    /// Copies a zero-terminated string; null gives the empty string.
    void assign(const char* text);
    /// Copies characters from a view (for texts that are not zero-terminated).
    void assign(std::string_view text);
    /// The signed decimal form of the number.
    void assignNumber(int32_t value);
    /// Copies a length-prefixed byte string; null gives the empty string.
    void assignPascal(const uint8_t* source);
    void assignFrom(const PString& other);
    void append(const PString& other);
    void appendCString(const char* text);
    void appendNumber(int32_t value);
    /// Appends a non-negative number with a fixed count of decimals, truncated rather than rounded.
    void appendReal(float value, int32_t decimals);
    void appendChar(char c);
    /// Appends n spaces, or as many as fit.
    void padSpaces(int32_t n);
    /// A full-capacity string of random letters, drawn from the program's one generator.
    void randomLetters();
    /// Fills every free position with a random letter.
    void padRandomLetters();
    /// The character at a 0-based index; 0 outside the text.
    char charAt(int32_t index) const;
    /// The character i places before the end (0 is the last).
    char charFromEnd(int32_t i) const { return charAt(length() - i - 1); }
    /// Keeps the first n characters (keepFirst) or the last n.
    void truncate(int32_t n, bool keepFirst);
    void dropLast(int32_t n) { truncate(length() - n, true); }
    /// Same length and the same bytes.
    bool equals(const PString& other) const;
    /// -1, 0 or 1; without case only a-z and A-Z are folded together.
    int compare(const PString& other, bool caseSensitive) const;

    int32_t length() const { return text_[0]; }
    int32_t capacity() const { return capacity_; }
    bool empty() const { return text_[0] == 0; }
    const char* cString() const { return reinterpret_cast<const char*>(text_ + 1); }
    /// The buffer starting with the length byte.
    const uint8_t* bytes() const { return text_; }
    std::string_view view() const { return {cString(), static_cast<size_t>(text_[0])}; }

protected:
    PString(uint8_t* buffer, int16_t capacity) : text_(buffer), capacity_(capacity) {}
    ~PString() override = default;

private:
    void setLength(int32_t n);
    void appendBytes(const char* chars, size_t n);

    uint8_t* text_;
    int16_t capacity_;
};

/// A string with room for N characters inside the object.
template <int N>
class PStringOf final : public PString {
    static_assert(N > 0 && N <= 255);

public:
    PStringOf() : PString(storage_, N) {}
    PStringOf(const PStringOf& other) : PStringOf() { assignFrom(other); }
    /// Copies a string of any capacity, cut to this one.
    PStringOf(const PString& other) : PStringOf() { assignFrom(other); }  // NOLINT: implicit like a copy
    explicit PStringOf(const char* text) : PStringOf() { assign(text); }
    explicit PStringOf(std::string_view text) : PStringOf() { assign(text); }
    PStringOf& operator=(const PStringOf& other) {
        assignFrom(other);
        return *this;
    }
    PStringOf& operator=(const PString& other) {
        assignFrom(other);
        return *this;
    }

private:
    uint8_t storage_[N + 2] = {};
};

using PString15 = PStringOf<15>;
using PString31 = PStringOf<31>;
using PString63 = PStringOf<63>;
using PString127 = PStringOf<127>;
using PString255 = PStringOf<255>;
