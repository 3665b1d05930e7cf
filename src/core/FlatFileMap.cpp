/*
 * Opens a pack entry by parsing its resolved text, taking a share of the pack's mapping under the
 * lock and checking the range. Reads and seeks then work on that view without the lock, and the
 * position stays between 0 and the entry's size.
 */
#include "core/FlatFileMap.h"

#include "core/FileLayerLock.h"
#include "core/Log.h"
#include "core/MemorySpan.h"

#include <cerrno>
#include <cstdlib>

namespace {

// "@<pack>:<offset>,<size>", every number decimal and not negative.
bool ParseEntry(const char* text, unsigned long* pack, unsigned long* offset, unsigned long* size) {
    if (*text++ != '@') return false;
    unsigned long* fields[] = {pack, offset, size};
    const char ends[] = {':', ',', 0};
    for (int i = 0; i < 3; ++i) {
        // strtoul alone would also take leading blanks and a sign, so the first character must be
        // a digit.
        if (*text < '0' || *text > '9') return false;
        char* stop = nullptr;
        errno = 0;
        *fields[i] = std::strtoul(text, &stop, 10);
        // Each number must end at its own separator: "@2:100,50" gives pack 2, offset 100 and size
        // 50.
        if (errno != 0 || *stop != ends[i]) return false;
        text = stop + (i < 2 ? 1 : 0);
    }
    return true;
}

}  // namespace

bool TFlatFileMap::Open(TString name, int mode) {
    Close();
    unsigned long pack = 0, offset = 0, size = 0;
    bool ok = ParseEntry(name.CStr(), &pack, &offset, &size);
    if (ok) {
        TFileLayerLock lock(FileLayerMutex());
        ok = pack < gFlatFilePacks.size();
        // The copy shares the mapping, so reloading the pack after the lock is released cannot
        // unmap it here.
        if (ok) mPack = gFlatFilePacks[pack];
    }
    // The pack may have changed on disk since its index was read: the entry must lie inside
    // the bytes that are really mapped.
    ok = ok && mPack.GetView() && offset <= mPack.GetSize() && size <= mPack.GetSize() - offset;
    if (!ok) {
        LogPrintf("error reading %s from flat file", name.CStr());
        mPack.Close();
        return false;
    }
    mMode = NormalFileMode(mode);
    mData = mPack.GetView() + offset;
    mSize = static_cast<long>(size);
    mPosition = 0;
    return true;
}

void TFlatFileMap::Close() {
    mData = nullptr;
    mSize = 0;
    mPosition = 0;
    mPack.Close();
}

void TFlatFileMap::Seek(long offset, int origin) {
    long target = SeekTarget(mPosition, mSize, offset, origin);
    // Eof compares for equality, so the position must not pass the size.
    mPosition = target < 0 ? 0 : target > mSize ? mSize : target;
}

// Carriage returns are dropped for kFileReadText only; an entry opened in a write or append mode
// reads raw bytes.
int TFlatFileMap::Read(void* buffer, int count) {
    return ReadFromSpan(mData, mSize, &mPosition, buffer, count, mMode == kFileReadText);
}
