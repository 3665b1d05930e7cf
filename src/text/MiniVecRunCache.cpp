/*
 * Maps glyph keys to where their runs start, through buckets that chain indices into mKeys.
 */
#include "text/MiniVecRunCache.h"

#include <cstddef>

int TMiniVecRunCache::Bucket(const TMiniVecGlyphKey& key) {
    return static_cast<int>(TMiniVecGlyphKeyHash()(key) % kBuckets);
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
    // The former head, or -1 in an empty bucket, becomes this entry's next.
    mKeys.push_back(TEntry{key, mEnd, head});
    head = static_cast<int>(mKeys.size()) - 1;
    mRecording = true;
}

void TMiniVecRunCache::EndRecording() {
    if (!mRecording) {
        return;
    }
    // A glyph without runs still gets this marker, so its replay stops at once instead of running
    // into the next glyph's.
    TMiniVecRun end;
    end.level = kEndOfGlyph;
    Append(end);
    mRecording = false;
}
