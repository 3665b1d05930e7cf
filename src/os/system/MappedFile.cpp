/*
 * Maps a non-empty regular file read-only and holds the view until it is closed or another file is
 * opened.
 */
#include "os/system/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

bool MappedFile::Open(const std::string& path) {
    Close();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
    if (ok) {
        void* view = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (view != MAP_FAILED) {
            mData = static_cast<const unsigned char*>(view);
            mSize = static_cast<size_t>(st.st_size);
        } else {
            ok = false;
        }
    }
    // The mapping keeps the file alive; the descriptor is no longer needed.
    ::close(fd);
    return ok;
}

// Resetting both fields makes a repeated call harmless, which matters because Open and the
// destructor call this too. Pointers taken from the view are invalid afterwards.
void MappedFile::Close() {
    if (mData) ::munmap(const_cast<unsigned char*>(mData), mSize);
    mData = nullptr;
    mSize = 0;
}

}  // namespace os
