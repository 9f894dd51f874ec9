/*
 * Adapts memory blocks and open files to one read and write interface, so that coders need not
 * know which they use.
 */
#include "app/toolkit/ByteChannel.h"

#include <algorithm>
#include <cstring>

#include "platform/Files.h"

size_t MemoryReader::read(uint8_t* destination, size_t n) {
    const size_t taken = std::min(n, size_ - position_);
    if (taken > 0) {
        std::memcpy(destination, data_ + position_, taken);
    }
    position_ += taken;
    return taken;
}

bool MemoryWriter::write(const uint8_t* source, size_t n) {
    // Subtracting avoids the overflow that adding n to the size could cause. Nothing is stored
    // when the whole does not fit.
    if (n > limit_ - bytes_.size()) {
        return false;
    }
    bytes_.insert(bytes_.end(), source, source + n);
    return true;
}

size_t FileReader::read(uint8_t* destination, size_t n) {
    return file_.read(destination, n);
}

bool FileWriter::write(const uint8_t* source, size_t n) {
    return file_.write(source, n);
}
