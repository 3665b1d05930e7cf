/*
 * Reads the first 16 hexadecimal digits of the system's machine id file and packs them into 8
 * bytes, trying a second location when the first fails.
 */
#include "os/system/MachineId.h"

#include <cctype>
#include <cstdio>

namespace os {
namespace {

int HexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = std::tolower(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool ReadFrom(const char* path, uint8_t out[8]) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char text[16];
    size_t got = std::fread(text, 1, sizeof text, f);
    std::fclose(f);
    if (got != sizeof text) return false;
    for (int i = 0; i < 8; ++i) {
        int hi = HexValue(static_cast<unsigned char>(text[2 * i]));
        int lo = HexValue(static_cast<unsigned char>(text[2 * i + 1]));
        if (hi < 0 || lo < 0) return false;
        // The first digit is the high half: '3' and 'f' give 3 << 4 | 15 = 0x3F. A bad digit later
        // on leaves earlier bytes written.
        out[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return true;
}

}  // namespace

bool GetMachineIdBytes(uint8_t out[8]) {
    return ReadFrom("/etc/machine-id", out) || ReadFrom("/var/lib/dbus/machine-id", out);
}

}  // namespace os
