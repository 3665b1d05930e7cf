#include "os/system/AtomicWrite.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace os {
namespace {

// Writers on several threads or in several processes may replace the same file at once;
// each needs a temporary file of its own.
std::atomic<unsigned> gTemporaryCounter{0};

std::string TemporaryPathFor(const std::string& path) {
    return path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(gTemporaryCounter.fetch_add(1));
}

// The writer's process id when `name` is one of `target`'s temporary files, else 0.
long TemporaryOwner(const std::string& name, const std::string& target) {
    const std::string prefix = target + ".tmp";
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    const char* digits = name.c_str() + prefix.size();
    char* end = nullptr;
    const long pid = std::strtol(digits, &end, 10);
    if (end == digits || *end != '-' || pid <= 0) return 0;
    const char* counter = end + 1;
    if (!*counter || std::strspn(counter, "0123456789") != std::strlen(counter)) return 0;
    return pid;
}

// A writer killed while it wrote leaves its temporary file behind; once a later write of the
// same file has gone through, the ones of processes that no longer run are only clutter. Those
// of this process, or of a process still running, may still be written and stay.
void RemoveStaleTemporaries(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const std::string name = target.filename().string();
    std::error_code error;
    fs::directory_iterator it(target.has_parent_path() ? target.parent_path() : fs::path("."), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const long pid = TemporaryOwner(it->path().filename().string(), name);
        if (pid == 0 || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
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
    RemoveStaleTemporaries(mPath);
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
