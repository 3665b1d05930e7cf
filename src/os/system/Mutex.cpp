#include "os/system/Mutex.h"

#include <chrono>
#include <map>
#include <thread>

namespace os {

// A timed wait built from try_lock: the thread checker does not follow locks taken by a timed
// try_lock_for and would report the later unlock as an unlock of a free mutex.
bool TMutex::TryLockFor(uint32_t timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (mMutex.try_lock()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
}

bool TMutex::Lock(uint32_t timeoutMs) {
    std::thread::id self = std::this_thread::get_id();
    if (mOwner.load(std::memory_order_acquire) == self) {
        ++mDepth;
        return true;
    }
    if (timeoutMs == kWaitForever) {
        mMutex.lock();
    } else if (!TryLockFor(timeoutMs)) {
        return false;
    }
    mOwner.store(self, std::memory_order_release);
    mDepth = 1;
    return true;
}

bool TMutex::Unlock() {
    if (mOwner.load(std::memory_order_acquire) != std::this_thread::get_id()) return false;
    if (--mDepth == 0) {
        mOwner.store(std::thread::id(), std::memory_order_release);
        mMutex.unlock();
    }
    return true;
}

std::shared_ptr<TMutex> OpenNamedMutex(const std::string& name) {
    if (name.empty()) return std::make_shared<TMutex>();
    static std::mutex registryMutex;
    static std::map<std::string, std::weak_ptr<TMutex>> registry;
    std::lock_guard lock(registryMutex);
    std::weak_ptr<TMutex>& entry = registry[name];
    std::shared_ptr<TMutex> mutex = entry.lock();
    if (!mutex) {
        mutex = std::make_shared<TMutex>();
        entry = mutex;
    }
    // Names whose mutexes are gone are dropped, so the registry does not grow with them.
    std::erase_if(registry, [](const auto& item) { return item.second.expired(); });
    return mutex;
}

}  // namespace os
