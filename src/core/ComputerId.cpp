/*
 * Folds eight address bytes into sixteen printable characters, two for each XOR of neighbouring
 * bytes, with fallbacks for where the bytes come from.
 */
#include "core/ComputerId.h"

#include <cstring>

#include "core/Guid.h"
#include "os/system/MachineId.h"
#include "os/system/NetworkAdapter.h"

TString ComputerIdFromAddress(const uint8_t address[8]) {
    uint8_t b[8];
    std::memcpy(b, address, sizeof b);
    // The last two bytes of a 6-byte address are zero; two address bytes take their place.
    b[6] = b[3];
    b[7] = b[4];
    char id[17];
    for (int i = 0; i < 8; ++i) {
        uint8_t x = b[i] ^ b[(i + 1) % 8];
        // The low five bits and the top three go to separate characters: 0xA5 at i = 0 gives 0x45
        // and 0x47, "EG".
        id[2 * i] = static_cast<char>(0x40 + (x & 0x1F));
        id[2 * i + 1] = static_cast<char>(0x42 + (x >> 5) + i);
    }
    id[16] = 0;
    return TString(id);
}

TString GetComputerId() {
    uint8_t address[8] = {};
    if (!os::GetFirstAdapterAddress(address) && !os::GetMachineIdBytes(address)) {
        uint8_t guid[16];
        NewGuid(guid);
        std::memcpy(address, guid, sizeof address);
    }
    return ComputerIdFromAddress(address);
}
