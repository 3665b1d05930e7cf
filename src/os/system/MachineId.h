#pragma once
// The installation's stable machine id, for ids that must not change between runs when the
// machine has no network adapter.

#include <cstdint>

namespace os {

// The first 8 bytes of the machine id (its first 16 hexadecimal digits). False when the
// system keeps none or it is not hexadecimal.
bool GetMachineIdBytes(uint8_t out[8]);

}  // namespace os
