#include "os/system/Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>

namespace os {

namespace {

int NiceValue(TThreadPriority priority) {
    switch (priority) {
        case TThreadPriority::kIdle: return 19;
        case TThreadPriority::kLowest: return 10;
        case TThreadPriority::kBelowNormal: return 5;
        case TThreadPriority::kNormal: return 0;
        case TThreadPriority::kAboveNormal: return -5;
        case TThreadPriority::kHighest: return -10;
        case TThreadPriority::kTimeCritical: return -15;
    }
    return 0;
}

// On Linux each thread has its own nice value; raising it may be refused, which is fine.
void ApplyPriority(TThreadPriority priority) {
    if (priority == TThreadPriority::kNormal) return;
    auto tid = static_cast<id_t>(syscall(SYS_gettid));
    (void)setpriority(PRIO_PROCESS, tid, NiceValue(priority));
}

}  // namespace

TThread::~TThread() {
    // A thread that ends its own owner cannot wait for itself; it finishes on its own.
    if (mThread.joinable() && mThread.get_id() == std::this_thread::get_id()) {
        mThread.detach();
        return;
    }
    Join();
}

bool TThread::Start(std::function<void()> body, TThreadPriority priority) {
    if (mThread.joinable() || !body) return false;
    auto running = std::make_shared<std::atomic<bool>>(true);
    try {
        mThread = std::thread([body = std::move(body), priority, running] {
            ApplyPriority(priority);
            body();
            running->store(false, std::memory_order_release);
        });
    } catch (const std::system_error&) {
        return false;
    }
    mRunning = running;
    return true;
}

void TThread::Join() {
    if (!mThread.joinable() || mThread.get_id() == std::this_thread::get_id()) return;
    mThread.join();
}

bool TThread::IsRunning() const { return mRunning && mRunning->load(std::memory_order_acquire); }

}  // namespace os
