/*
 * Doubles the ring when a post finds it full, copying the messages oldest first so the head
 * restarts at 0.
 */
#include "ui/TMessageQueue.h"

namespace {

constexpr size_t kFirstCapacity = 16;

}  // namespace

void TMessageQueue::Grow() {
    const size_t capacity = mCapacity == 0 ? kFirstCapacity : 2 * mCapacity;
    auto slots = std::make_unique<TMessage*[]>(capacity);
    for (size_t i = 0; i < mCount; ++i) slots[i] = (*this)[i];
    mSlots = std::move(slots);
    mCapacity = capacity;
    mHead = 0;
}
