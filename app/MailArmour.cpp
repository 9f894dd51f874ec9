/*
 * Both conversions report failure without touching either stream, and the checksum step returns
 * the value it was given.
 */
#include "app/MailArmour.h"

#include "app/ByteChannel.h"

bool mailArmour(ByteReader& /*in*/, ByteWriter& /*out*/) {
    return false;
}

bool mailUnarmour(ByteReader& /*in*/, ByteWriter& /*out*/, uint32_t& crc) {
    crc = 0;
    return false;
}

uint32_t mailCrcUpdate(uint32_t crc, uint8_t /*byte*/) {
    return crc;
}
