#include "ui/TMessage.h"

#include "ui/TWindow.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TV_MESSAGE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TV_MESSAGE_ASAN 1
#endif
#endif
#ifdef TV_MESSAGE_ASAN
#include <sanitizer/asan_interface.h>
// A kept block is poisoned, so the sanitizer still sees every use of a deleted message.
#define TV_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define TV_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define TV_POISON(p, n) ((void)(p), (void)(n))
#define TV_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// At most this many free blocks are kept (a few pages): a burst of messages leaves no more
// than that behind. Each thread keeps its own, so no lock is needed.
constexpr int kMaxFreeMessages = 4096;

class TMessageBlocks {
public:
    TMessageBlocks() = default;
    TMessageBlocks(const TMessageBlocks&) = delete;
    TMessageBlocks& operator=(const TMessageBlocks&) = delete;
    ~TMessageBlocks() {
        while (mFree) ::operator delete(Take());
    }
    void* Take() {
        TFree* block = mFree;
        if (!block) return nullptr;
        TV_UNPOISON(block, sizeof(TMessage));
        mFree = block->next;
        --mCount;
        return block;
    }
    bool Keep(void* block) {
        if (mCount == kMaxFreeMessages) return false;
        mFree = new (block) TFree{mFree};
        ++mCount;
        TV_POISON(block, sizeof(TMessage));
        return true;
    }

private:
    struct TFree {
        TFree* next;
    };
    TFree* mFree = nullptr;
    int mCount = 0;
};

thread_local TMessageBlocks tFreeMessages;

}  // namespace

void* TMessage::operator new(size_t size) {
    // Derived messages are larger: only plain ones share the blocks.
    if (size == sizeof(TMessage))
        if (void* block = tFreeMessages.Take()) return block;
    return ::operator new(size);
}

void TMessage::operator delete(void* block, size_t size) {
    if (!block) return;
    if (size == sizeof(TMessage) && tFreeMessages.Keep(block)) return;
    ::operator delete(block);
}

TMessage::TMessage(int type, const TString& name, TWindow* window)
    : mType(type), mWindowId(window ? window->GetId() : -1), mName(name) {}

TWindow* TMessage::FindWindow() const { return TWindow::FindLive(mWindowId); }

void TMessage::SetWindow(TWindow* window) { mWindowId = window ? window->GetId() : -1; }

void TMessage::Assign(int type, const TString& name, TWindow* window) {
    mType = type;
    mName = name;
    SetWindow(window);
}
