/*
 * Reads a registered memory block through the file interface. Open turns the address and length in
 * the resolved text back into a pointer, and the bytes are then read in place, so the block must
 * outlive the open file.
 */
#include "core/MemoryFile.h"

#include "core/MemorySpan.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// A decimal number that must fill the text up to `end`.
bool ParseUnsigned(const char* text, char end, const char** rest, unsigned long* value) {
    if (*text < '0' || *text > '9') return false;
    char* stop = nullptr;
    errno = 0;
    *value = std::strtoul(text, &stop, 10);
    // *rest is left on the end character, so the caller adds 1 to reach the next number.
    if (errno != 0 || *stop != end) return false;
    *rest = stop;
    return true;
}

}  // namespace

bool TMemoryFile::Open(TString name, int mode) {
    Close();
    if (IsWriteMode(mode)) return false;
    const char* text = name.CStr();
    if (*text != '&') return false;
    unsigned long address = 0, length = 0;
    const char* rest = nullptr;
    // "&4096,20" gives address 4096 and length 20; anything after the length makes the open fail.
    if (!ParseUnsigned(text + 1, ',', &rest, &address) || !ParseUnsigned(rest + 1, 0, &rest, &length)) return false;
    if (address == 0 || length > static_cast<unsigned long>(LONG_MAX)) return false;
    mBase = reinterpret_cast<const unsigned char*>(address);
    mLength = static_cast<long>(length);
    mPosition = 0;
    mMode = NormalFileMode(mode);
    return true;
}

void TMemoryFile::Close() {
    mBase = nullptr;
    mPosition = 0;
    mLength = 0;
}

void TMemoryFile::Seek(long offset, int origin) {
    long target = SeekTarget(mPosition, mLength, offset, origin);
    // As an unsigned number a negative target is larger than any length, so one comparison catches
    // both sides: -1 in a 20-byte block lands on 20.
    mPosition = static_cast<unsigned long>(target) > static_cast<unsigned long>(mLength) ? mLength : target;
}

int TMemoryFile::Read(void* buffer, int count) {
    return ReadFromSpan(mBase, mLength, &mPosition, buffer, count, mMode == kFileReadText);
}
