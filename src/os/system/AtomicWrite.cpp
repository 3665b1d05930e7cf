#include "os/system/AtomicWrite.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace os {
namespace {

// Writers on several threads or in several processes may replace the same file at once;
// each needs a temporary file of its own.
std::atomic<unsigned> gTemporaryCounter{0};

std::string TemporaryPathFor(const std::string& path) {
    return path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(gTemporaryCounter.fetch_add(1));
}

bool Fail(std::string* why, const char* step, int error) {
    if (why) *why = std::string(step) + ": " + std::strerror(error);
    return false;
}

}  // namespace

TAtomicFile::TAtomicFile(const std::string& path) : mPath(path) {
    if (path.empty()) {
        mOpenError = ENOENT;
        return;
    }
    mTemporaryPath = TemporaryPathFor(path);
    mFile = std::fopen(mTemporaryPath.c_str(), "wb");
    if (!mFile) mOpenError = errno;
}

bool TAtomicFile::Commit(std::string* why) {
    if (!mFile) return Fail(why, "cannot create a temporary file", mOpenError ? mOpenError : EBADF);
    std::FILE* file = mFile;
    mFile = nullptr;
    // An earlier fwrite that failed leaves only the stream's error flag, not its errno.
    int error = EIO;
    bool written = !std::ferror(file);
    if (written && std::fflush(file) != 0) {
        written = false;
        error = errno;
    }
    if (written && ::fsync(::fileno(file)) != 0) {
        written = false;
        error = errno;
    }
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        std::remove(mTemporaryPath.c_str());
        return Fail(why, "write failed", error);
    }
    if (std::rename(mTemporaryPath.c_str(), mPath.c_str()) != 0) {
        error = errno;
        std::remove(mTemporaryPath.c_str());
        return Fail(why, "rename failed", error);
    }
    return true;
}

void TAtomicFile::Abandon() {
    if (!mFile) return;
    std::fclose(mFile);
    mFile = nullptr;
    std::remove(mTemporaryPath.c_str());
}

bool AtomicWrite(const std::string& path, const void* data, std::size_t size, std::string* why) {
    TAtomicFile file(path);
    // A short fwrite sets the stream's error flag, which Commit reports.
    if (file.Stream() && size > 0) std::fwrite(data, 1, size, file.Stream());
    return file.Commit(why);
}

}  // namespace os
