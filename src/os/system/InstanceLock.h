#pragma once
// One running copy of the program: an exclusive lock on a file. The host drops the lock when
// the process ends in any way, so a crashed copy never blocks the next start.

#include <string>

namespace os {

enum class TInstanceLockResult { kAcquired, kHeldElsewhere, kFailed };

class TInstanceLock {
public:
    TInstanceLock() = default;
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;
    ~TInstanceLock() { Release(); }

    // Takes the lock on the file at `path` (created when missing). kHeldElsewhere: another
    // copy (or another lock object) holds it; kFailed: the file cannot be opened.
    TInstanceLockResult Acquire(const std::string& path);
    void Release();
    bool IsHeld() const { return mFile >= 0; }

private:
    int mFile = -1;
};

}  // namespace os
