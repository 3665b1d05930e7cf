/*
 * Reads one character per call: the lead byte's range gives the number of continuation bytes,
 * whose bits are then appended.
 */
#include "text/Utf8.h"

int DecodeUtf8Char(const char* text, int length, int* pos) {
    const unsigned lead = static_cast<unsigned char>(text[*pos]);
    int more = 0;
    unsigned code = lead;
    if (lead >= 0xF0) {
        more = 3;
        code = lead & 0x07;
    } else if (lead >= 0xE0) {
        more = 2;
        code = lead & 0x0F;
    } else if (lead >= 0xC0) {
        more = 1;
        code = lead & 0x1F;
    }
    if (*pos + more >= length) {
        *pos = length - 1;
        return -1;
    }
    for (int i = 0; i < more; ++i) {
        ++*pos;
        // Each continuation byte adds six bits: C3 A9 gives 3 << 6 | 0x29 = 0xE9.
        code = code << 6 | (static_cast<unsigned char>(text[*pos]) & 0x3F);
    }
    return static_cast<int>(code);
}
