#include "os/system/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace os {

TInstanceLockResult TInstanceLock::Acquire(const std::string& path) {
    if (mFile >= 0) return TInstanceLockResult::kAcquired;
    int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0) return TInstanceLockResult::kFailed;
    int result;
    do {
        result = flock(file, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        bool held = errno == EWOULDBLOCK;
        close(file);
        return held ? TInstanceLockResult::kHeldElsewhere : TInstanceLockResult::kFailed;
    }
    mFile = file;
    return TInstanceLockResult::kAcquired;
}

void TInstanceLock::Release() {
    if (mFile < 0) return;
    // The file stays: removing it could let a third copy lock a new file while a second one
    // still holds the old.
    flock(mFile, LOCK_UN);
    close(mFile);
    mFile = -1;
}

}  // namespace os
