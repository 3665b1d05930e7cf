#pragma once
// The window manager's queue of messages, oldest first: a ring of pointers that doubles when
// it is full. A message is posted and taken for every button press and slider step; once the
// ring has room they cost no allocation (a deque allocates and frees a block every few dozen)
// and the post itself is a store, with the growth out of line.

#include <cstddef>
#include <memory>

#include "core/Assert.h"

class TMessage;

class TMessageQueue {
public:
    TMessageQueue() = default;
    TMessageQueue(const TMessageQueue&) = delete;
    TMessageQueue& operator=(const TMessageQueue&) = delete;

    bool empty() const { return mCount == 0; }
    size_t size() const { return mCount; }
    // The oldest message; the queue must not be empty.
    TMessage* front() const {
        TV_ASSERT(mCount > 0);
        return mSlots[mHead];
    }
    // The message at that place, 0 the oldest.
    TMessage* operator[](size_t index) const {
        TV_ASSERT(index < mCount);
        return mSlots[(mHead + index) & (mCapacity - 1)];
    }
    void push_back(TMessage* message) {
        if (mCount == mCapacity) Grow();
        mSlots[(mHead + mCount) & (mCapacity - 1)] = message;
        ++mCount;
    }
    // Drops the oldest message (not deleted); the queue must not be empty.
    void pop_front() {
        TV_ASSERT(mCount > 0);
        mHead = (mHead + 1) & (mCapacity - 1);
        --mCount;
    }

    class const_iterator {
    public:
        const_iterator(const TMessageQueue& queue, size_t index) : mQueue(&queue), mIndex(index) {}
        TMessage* operator*() const { return (*mQueue)[mIndex]; }
        const_iterator& operator++() {
            ++mIndex;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return mIndex == other.mIndex; }
        bool operator!=(const const_iterator& other) const { return mIndex != other.mIndex; }

    private:
        const TMessageQueue* mQueue;
        size_t mIndex;
    };
    const_iterator begin() const { return const_iterator(*this, 0); }
    const_iterator end() const { return const_iterator(*this, mCount); }

private:
    // Doubles the ring (the capacity stays a power of two), the oldest message first.
    void Grow();

    std::unique_ptr<TMessage*[]> mSlots;
    size_t mCapacity = 0;
    size_t mHead = 0;
    size_t mCount = 0;
};
