#pragma once
// One running copy of the program: an exclusive lock on a file. The host drops the lock when
// the process ends in any way, so a crashed copy never blocks the next start.
//
// The copy that holds the lock also listens on a local socket whose address it writes into
// the lock file, so a second copy can ask it to bring its window to the front. Only
// processes of the same user are heard.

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

    // True once for every request that came in since the last call (never blocks). False
    // when the lock is not held or no request is waiting.
    bool TakeActivationRequest();

    // Asks the copy holding the lock at `path` to come to the front. False when the file
    // names no copy that listens (an older copy, or one that could not listen).
    static bool AskHolderToActivate(const std::string& path);

private:
    int mFile = -1;
    int mListener = -1;
};

}  // namespace os
