#pragma once
#include <cstdint>

/// A state that a battle only ever sets, never clears (a vehicle's fire, its lost gun, its write-off, a crew
/// that has left its vehicle or gun): it reads as the 0 or 1 it holds, `set` raises it, and only a unit made
/// afresh or read back from a record or a snapshot takes another value through `restore`.
class OneWayFlag {
public:
    constexpr operator uint8_t() const { return value_; }
    void set() { value_ = 1; }
    /// The value a record, a snapshot or a fresh unit gives; any non-zero byte reads as 1.
    void restore(uint8_t value) { value_ = value != 0 ? 1 : 0; }

private:
    uint8_t value_ = 0;
};
