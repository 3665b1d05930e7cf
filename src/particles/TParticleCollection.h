#pragma once
// A fixed pool of equal float records: the free ones, and the live ones in spawn order. All
// memory is taken by Init; spawning and freeing only relink records, so a running effect
// never allocates.

#include <cstddef>
#include <cstdint>
#include <vector>

class TParticleCollection {
public:
    // The end of a walk through the live records.
    static constexpr int kNone = -1;

    // Replaces the pool with `count` records of `floatsPerRecord` floats, all free, in address
    // order; live records are forgotten. False (and an empty pool, logged) when the records
    // would take 2^30 floats or more.
    bool Init(int count, int floatsPerRecord);
    // No records at all.
    void Reset();

    int GetLiveCount() const { return mLiveCount; }
    int GetCapacity() const { return mCapacity; }
    int GetFloatsPerRecord() const { return mFloatsPerRecord; }
    bool HasRecords() const { return mCapacity > 0; }

    // The first free record becomes the last live one; kNone when none is free.
    int Spawn();
    // A live record goes to the end of the free list.
    void Free(int record);

    // The live records in spawn order: FirstLive, then NextLive until kNone. The next record
    // may be taken before the current one is freed.
    int FirstLive() const { return mLive.mHead; }
    int NextLive(int record) const { return mNext[record]; }
    float* Record(int record) { return mBlock.data() + static_cast<std::size_t>(record) * mFloatsPerRecord; }
    const float* Record(int record) const {
        return mBlock.data() + static_cast<std::size_t>(record) * mFloatsPerRecord;
    }

private:
    struct TList {
        int mHead = kNone;
        int mTail = kNone;
    };
    void Append(TList& list, int record);
    void Unlink(TList& list, int record);

    std::vector<float> mBlock;
    int mCapacity = 0;
    int mFloatsPerRecord = 0;
    // Every record is in exactly one of the two lists; mIsLive says which.
    std::vector<int> mNext;
    std::vector<int> mPrev;
    std::vector<uint8_t> mIsLive;
    TList mLive;
    TList mFree;
    int mLiveCount = 0;
};
