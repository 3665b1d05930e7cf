#include "os/system/Mutex.h"

#include <chrono>
#include <map>

namespace os {

bool TMutex::Lock(uint32_t timeoutMs) {
    std::thread::id self = std::this_thread::get_id();
    if (mOwner.load(std::memory_order_acquire) == self) {
        ++mDepth;
        return true;
    }
    if (timeoutMs == kWaitForever) {
        mMutex.lock();
    } else if (!mMutex.try_lock_for(std::chrono::milliseconds(timeoutMs))) {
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
