/*
 * Opens, hands out and replaces one shared session handle under a mutex, so concurrent callers end
 * up with the same handle and a failed open is tried again by the next call.
 */
#include "hiscore/HttpRoot.h"

#include <mutex>

namespace {

std::mutex gRootMutex;
os::HttpHandle gRoot = os::kNoHttpHandle;

}  // namespace

os::HttpHandle GetHttpRoot() {
    std::lock_guard<std::mutex> lock(gRootMutex);
    if (gRoot == os::kNoHttpHandle) gRoot = os::HttpOpenSession(kHttpAgent);
    return gRoot;
}

os::HttpHandle ReplaceHttpRoot(os::HttpHandle invalid) {
    std::lock_guard<std::mutex> lock(gRootMutex);
    if (gRoot != invalid && gRoot != os::kNoHttpHandle) return gRoot;
    os::HttpCloseHandle(invalid);
    gRoot = os::HttpOpenSession(kHttpAgent);
    return gRoot;
}
