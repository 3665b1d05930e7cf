#include "core/DiskFileData.h"

#include "core/Log.h"
#include "os/system/AtomicWrite.h"

#include <sys/stat.h>

#include <cerrno>

#include <string>

namespace {

const char* const kModeStrings[] = {"rb", "rb", "wb", "wb", "ab", "ab"};

bool IsFolderPath(const char* path) {
    struct stat st;
    return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

TDiskFileData::TDiskFileData() = default;
TDiskFileData::~TDiskFileData() { Close(); }

bool TDiskFileData::Open(TString name, int mode) {
    Close();
    mode = NormalFileMode(mode);
    if (name.IsEmpty()) return false;
    // The C library on this host opens a folder for reading; nothing useful can be read from it.
    // errno says why, as a failed read of it would, for callers that report the reason.
    if (!IsWriteMode(mode) && IsFolderPath(name.CStr())) {
        errno = EISDIR;
        return false;
    }
    // Binary streams throughout: the text translation is done here, the same on every host.
    if (mode == kFileWriteBinary || mode == kFileWriteText) {
        mReplacement = std::make_unique<os::TAtomicFile>(name.CStr());
        mFile = mReplacement->Stream();
        if (!mFile) mReplacement.reset();
    } else {
        mFile = std::fopen(name.CStr(), kModeStrings[mode]);
    }
    if (!mFile) return false;
    mPath = name;
    mMode = mode;
    mLastByte = -1;
    mWriteFailed = false;
    return true;
}

void TDiskFileData::Close() {
    if (!mFile) return;
    bool failed = mWriteFailed || std::ferror(mFile);
    mLastByte = -1;
    if (mReplacement) {
        std::string why;
        if (failed) {
            mReplacement->Abandon();
            LogPrintf("could not write %s; the old file is kept", mPath.CStr());
        } else if (!mReplacement->Commit(&why)) {
            LogPrintf("could not replace %s (%s); the old file is kept", mPath.CStr(), why.c_str());
        }
        mReplacement.reset();
        mFile = nullptr;
        return;
    }
    failed = std::fclose(mFile) != 0 || failed;
    mFile = nullptr;
    if (failed && IsWriteMode(mMode)) LogPrintf("could not write %s", mPath.CStr());
}

void TDiskFileData::Ungetc() {
    if (mFile && mLastByte >= 0) std::ungetc(mLastByte, mFile);
    mLastByte = -1;
}

void TDiskFileData::Seek(long offset, int origin) {
    if (!mFile) return;
    int whence = origin == kSeekStart ? SEEK_SET : origin == kSeekEnd ? SEEK_END : SEEK_CUR;
    std::fseek(mFile, offset, whence);
    mLastByte = -1;
}

long TDiskFileData::Length() {
    if (!mFile) return 0;
    long here = std::ftell(mFile);
    std::fseek(mFile, 0, SEEK_END);
    long length = std::ftell(mFile);
    std::fseek(mFile, here, SEEK_SET);
    return length;
}

int TDiskFileData::Read(void* buffer, int count) {
    if (!mFile || !buffer || count <= 0) return 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t stored = std::fread(bytes, 1, static_cast<size_t>(count), mFile);
    if (IsTextMode(mMode)) {
        // Drop the carriage returns and top the buffer up, so only the end of the file
        // gives a short read.
        for (;;) {
            size_t kept = 0;
            for (size_t i = 0; i < stored; ++i)
                if (bytes[i] != '\r') bytes[kept++] = bytes[i];
            stored = kept;
            if (stored == static_cast<size_t>(count) || std::feof(mFile) || std::ferror(mFile)) break;
            size_t more = std::fread(bytes + stored, 1, static_cast<size_t>(count) - stored, mFile);
            if (more == 0) break;
            stored += more;
        }
    }
    if (stored > 0) mLastByte = bytes[stored - 1];
    return static_cast<int>(stored);
}

int TDiskFileData::Write(const void* data, int count) {
    if (!mFile || !data || count <= 0 || !IsWriteMode(mMode)) return 0;
    const auto* bytes = static_cast<const unsigned char*>(data);
    int written = 0;
    if (!IsTextMode(mMode)) {
        written = static_cast<int>(std::fwrite(bytes, 1, static_cast<size_t>(count), mFile));
    } else {
        // Runs without a line feed go out whole; each line feed goes out as CR LF.
        int start = 0;
        for (int i = 0; i <= count; ++i) {
            if (i < count && bytes[i] != '\n') continue;
            size_t run = static_cast<size_t>(i - start);
            if (run && std::fwrite(bytes + start, 1, run, mFile) != run) break;
            written = i;
            if (i == count) break;
            if (std::fwrite("\r\n", 1, 2, mFile) != 2) break;
            written = i + 1;
            start = i + 1;
        }
    }
    if (written < count) mWriteFailed = true;
    return written;
}
