#pragma once
#include <cstddef>
#include <cstdint>

#include "app/toolkit/PString.h"

/// Bytes of a HAVAL-256 digest.
constexpr size_t kHavalDigestSize = 32;

/// HAVAL with 3 passes and 256-bit output (version 1) of n bytes.
void havalDigest(const uint8_t* data, size_t n, uint8_t (&digest)[kHavalDigestSize]);
/// HAVAL-256/3 of a string's characters (its length byte is not hashed).
void havalDigest(const PString& text, uint8_t (&digest)[kHavalDigestSize]);
/// The digest string stored for a side's password: all 32 digest bytes, zero bytes included, so two
/// passwords match only when their whole digests do. Compare digest strings with `PString::equals`.
void passwordDigest(const PString& password, PString63& digest);
