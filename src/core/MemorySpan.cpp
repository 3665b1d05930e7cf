#include "core/MemorySpan.h"

#include "core/FileData.h"

#include <cstring>

int ReadFromSpan(const unsigned char* base, long size, long* position, void* buffer, int count, bool text) {
    if (!base || !buffer || count <= 0 || *position < 0 || *position >= size) return 0;
    if (!text) {
        long left = size - *position;
        long n = count < left ? count : left;
        std::memcpy(buffer, base + *position, static_cast<size_t>(n));
        *position += n;
        return static_cast<int>(n);
    }
    // Carriage returns are passed over without counting, so a text read comes back short
    // only at the end of the block.
    auto* to = static_cast<unsigned char*>(buffer);
    int stored = 0;
    while (stored < count && *position < size) {
        unsigned char b = base[(*position)++];
        if (b != '\r') to[stored++] = b;
    }
    return stored;
}

long SeekTarget(long position, long size, long offset, int origin) {
    // Unsigned arithmetic: an offset that overflows must not be undefined behaviour.
    unsigned long base = origin == kSeekStart ? 0UL
                         : origin == kSeekEnd ? static_cast<unsigned long>(size)
                                              : static_cast<unsigned long>(position);
    return static_cast<long>(base + static_cast<unsigned long>(offset));
}
