#pragma once
// The hardware address of the machine's first network adapter: the first interface, in
// name order, that is not a loopback and has a non-zero address.

#include <cstdint>

namespace os {

// Fills the 8-byte address field (a 6-byte address is followed by 2 zero bytes; longer
// addresses are cut to 8). False when the machine has no such adapter.
bool GetFirstAdapterAddress(uint8_t out[8]);

}  // namespace os
