/*
 * Keeps all records' floats in one block and threads each record, by index, through either the
 * free or the live list, both doubly linked. Spawn takes the free list's head and Free appends to
 * its tail, so a freed record is reused after those already waiting. Append and Unlink touch links
 * only; their callers update the live flag and count along with them.
 */
#include "particles/TParticleCollection.h"

#include "core/Log.h"

namespace {
constexpr int64_t kMaxPoolFloats = int64_t{1} << 30;
}  // namespace

bool TParticleCollection::Init(int count, int floatsPerRecord) {
    Reset();
    // The product is taken in 64 bits, as two large ints could overflow before the comparison.
    if (count < 0 || floatsPerRecord < 0 || int64_t{count} * floatsPerRecord >= kMaxPoolFloats) {
        LogPrintf("TParticleCollection::Init: %d particles of %d floats do not fit", count, floatsPerRecord);
        return false;
    }
    mBlock.assign(static_cast<std::size_t>(count) * floatsPerRecord, 0.0f);
    mNext.assign(count, kNone);
    mPrev.assign(count, kNone);
    mIsLive.assign(count, 0);
    mCapacity = count;
    mFloatsPerRecord = floatsPerRecord;
    for (int i = 0; i < count; ++i) Append(mFree, i);
    return true;
}

void TParticleCollection::Reset() {
    // Swapped out rather than cleared, so the memory goes with the pool.
    std::vector<float>().swap(mBlock);
    std::vector<int>().swap(mNext);
    std::vector<int>().swap(mPrev);
    std::vector<uint8_t>().swap(mIsLive);
    mCapacity = mFloatsPerRecord = mLiveCount = 0;
    mLive = mFree = TList{};
}

int TParticleCollection::Spawn() {
    const int record = mFree.mHead;
    if (record == kNone) return kNone;
    Unlink(mFree, record);
    Append(mLive, record);
    mIsLive[record] = 1;
    ++mLiveCount;
    return record;
}

void TParticleCollection::Free(int record) {
    // The flag makes a second Free of the same record harmless: it would otherwise be unlinked
    // from a list it is not in.
    if (record < 0 || record >= mCapacity || !mIsLive[record]) return;
    Unlink(mLive, record);
    Append(mFree, record);
    mIsLive[record] = 0;
    --mLiveCount;
}

void TParticleCollection::Append(TList& list, int record) {
    mPrev[record] = list.mTail;
    mNext[record] = kNone;
    if (list.mTail == kNone)
        list.mHead = record;
    else
        mNext[list.mTail] = record;
    list.mTail = record;
}

// The record's own links stay stale until Append overwrites them.
void TParticleCollection::Unlink(TList& list, int record) {
    if (mPrev[record] == kNone)
        list.mHead = mNext[record];
    else
        mNext[mPrev[record]] = mNext[record];
    if (mNext[record] == kNone)
        list.mTail = mPrev[record];
    else
        mPrev[mNext[record]] = mPrev[record];
}
