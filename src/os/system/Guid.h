#pragma once
// Random (version 4) GUIDs in the host's byte layout: a 32-bit, two 16-bit little-endian
// words, then 8 bytes.

#include <cstdint>

namespace os {

void NewGuid(uint8_t out[16]);

}  // namespace os
