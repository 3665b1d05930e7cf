#pragma once
// Recursive mutexes with a timed wait, optionally shared by name inside the process: every
// opener of a name gets the same mutex while anyone holds it open.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace os {

inline constexpr uint32_t kWaitForever = 0xFFFFFFFF;

class TMutex {
public:
    TMutex() = default;
    TMutex(const TMutex&) = delete;
    TMutex& operator=(const TMutex&) = delete;

    // Waits at most `timeoutMs` (kWaitForever: without limit); the owner may lock again.
    // Every successful Lock is paired with one Unlock.
    bool Lock(uint32_t timeoutMs = kWaitForever);
    // False when the calling thread does not own the mutex (nothing changes then).
    bool Unlock();

private:
    bool TryLockFor(uint32_t timeoutMs);

    std::mutex mMutex;
    std::atomic<std::thread::id> mOwner{};
    uint32_t mDepth = 0;  // touched by the owner only
};

// The mutex of that name, made on first use; an empty name makes a mutex of its own.
std::shared_ptr<TMutex> OpenNamedMutex(const std::string& name);

// Holds a mutex for a scope when it could be taken in time.
class TMutexLock {
public:
    explicit TMutexLock(TMutex& mutex, uint32_t timeoutMs = kWaitForever)
        : mMutex(mutex), mLocked(mutex.Lock(timeoutMs)) {}
    ~TMutexLock() {
        if (mLocked) mMutex.Unlock();
    }
    TMutexLock(const TMutexLock&) = delete;
    TMutexLock& operator=(const TMutexLock&) = delete;
    bool Locked() const { return mLocked; }

private:
    TMutex& mMutex;
    bool mLocked;
};

}  // namespace os
