#pragma once
// Files replaced whole: the new contents go to a temporary file beside the target, which is
// flushed to the disk and renamed over the target only when everything was written. A crash
// or a failed write leaves the old file (or none) where it was, never half a file.

#include <cstddef>
#include <cstdio>
#include <string>

namespace os {

// A file being written in place of `path`. Until Commit, `path` is untouched; a file never
// committed is removed when the object goes.
class TAtomicFile {
public:
    // Opens the temporary file; Stream() is null when it cannot be made.
    explicit TAtomicFile(const std::string& path);
    ~TAtomicFile() { Abandon(); }
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    std::FILE* Stream() const { return mFile; }
    const std::string& Path() const { return mPath; }

    // Flushes and syncs the temporary file, closes it and renames it over the target. False
    // when any step fails (a stream error counts) or nothing is open; the temporary file is
    // then gone, the target as it was, and `why` (when given) says what failed.
    bool Commit(std::string* why = nullptr);
    // Drops what was written; the target stays as it was.
    void Abandon();

private:
    std::string mPath;
    std::string mTemporaryPath;
    std::FILE* mFile = nullptr;
    int mOpenError = 0;  // why the temporary file could not be made
};

// Replaces the whole of `path` with `size` bytes at `data`; false (the old file kept, `why`
// set when given) on any failure.
bool AtomicWrite(const std::string& path, const void* data, std::size_t size, std::string* why = nullptr);

}  // namespace os
