#include "text/MiniVecRunCache.h"

#include <bit>
#include <cstddef>

// A glyph is drawn at up to sixteen phases and in several sizes and styles: the phases and the
// scale go into the bucket with the outline, or each glyph's keys would share one long chain.
int TMiniVecRunCache::Bucket(const TMiniVecGlyphKey& key) {
    const std::uintptr_t phases = static_cast<std::uintptr_t>(key.xPhase * 4 + key.yPhase);
    const std::uintptr_t scale = std::bit_cast<std::uint32_t>(key.scaleX);
    return static_cast<int>((reinterpret_cast<std::uintptr_t>(key.outline) + 131 * phases + (scale >> 8)) % kBuckets);
}

bool TMiniVecRunCache::Find(const TMiniVecGlyphKey& key, TPosition* start) const {
    for (int i = mBuckets[static_cast<std::size_t>(Bucket(key))]; i >= 0; i = mKeys[static_cast<std::size_t>(i)].next) {
        const TEntry& entry = mKeys[static_cast<std::size_t>(i)];
        if (entry.key == key) {
            *start = entry.start;
            return true;
        }
    }
    return false;
}

void TMiniVecRunCache::BeginRecording(const TMiniVecGlyphKey& key) {
    int& head = mBuckets[static_cast<std::size_t>(Bucket(key))];
    mKeys.push_back(TEntry{key, mEnd, head});
    head = static_cast<int>(mKeys.size()) - 1;
    mRecording = true;
}

void TMiniVecRunCache::EndRecording() {
    if (!mRecording) {
        return;
    }
    TMiniVecRun end;
    end.level = kEndOfGlyph;
    Append(end);
    mRecording = false;
}
