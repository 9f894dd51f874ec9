#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "app/toolkit/Streamable.h"

/// One sound file loaded whole, kept in the sound manager's cache until shutdown.
class Sample : public Streamable {
public:
    /// Sets the cache key and loads the number's file from the folder; true when it loaded.
    bool load(const std::string& dataPath, int number, bool loopingKey);

    int16_t number() const { return number_; }
    /// Loaded for a looping sound: the second half of the cache key.
    bool loopingKey() const { return loopingKey_ != 0; }
    const std::vector<uint8_t>& data() const { return data_; }
    /// The file's format record (PCM fields, extra count, extra bytes); kept, not used to convert.
    const std::vector<uint8_t>& format() const { return format_; }
    /// Audio bytes read.
    uint32_t size() const { return static_cast<uint32_t>(data_.size()); }

private:
    int16_t number_ = 0;
    uint8_t loopingKey_ = 0;
    std::vector<uint8_t> data_;
    std::vector<uint8_t> format_;
};
