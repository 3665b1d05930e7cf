#pragma once
// Threads of the engine: started with a body and a priority hint, joined by their owner.

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace os {

enum class TThreadPriority { kIdle, kLowest, kBelowNormal, kNormal, kAboveNormal, kHighest, kTimeCritical };

class TThread {
public:
    TThread() = default;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;
    // Joins a thread that is still running: a thread never outlives its owner.
    ~TThread();

    // Starts the body on a new thread. The priority is a hint: the host may refuse to raise
    // it without privileges, and the thread then runs at normal priority. False when a
    // thread is already started or none can be made.
    bool Start(std::function<void()> body, TThreadPriority priority = TThreadPriority::kNormal);
    // Waits for the body to return. Nothing happens when no thread runs, or when called from
    // the thread itself.
    void Join();
    // True from Start until the body has returned.
    bool IsRunning() const;

private:
    std::thread mThread;
    std::shared_ptr<std::atomic<bool>> mRunning;
};

}  // namespace os
