#pragma once
// A file on disk through the C library's streams.
//
// Text modes behave the same on every host: reading drops carriage returns, writing turns
// each line feed into CR LF. A file opened to be rewritten (modes 2 and 3) is replaced whole
// on Close (os::TAtomicFile), so a crash or a failed write never leaves half a file where the
// old one was.

#include "core/FileData.h"

#include <cstdio>
#include <memory>

namespace os {
class TAtomicFile;
}

class TDiskFileData : public TFileData {
public:
    TDiskFileData();
    ~TDiskFileData() override;
    bool Open(TString name, int mode) override;
    void Close() override;
    void Ungetc() override;
    void Seek(long offset, int origin) override;
    long Length() override;
    long Tell() override { return mFile ? std::ftell(mFile) : -1; }
    int Read(void* buffer, int count) override;
    int Write(const void* data, int count) override;
    bool Eof() override { return !mFile || std::feof(mFile); }

private:
    std::FILE* mFile = nullptr;
    int mLastByte = -1;  // the last byte Read delivered, for Ungetc; -1 when none
    int mMode = kFileReadBinary;
    TString mPath;  // the file the caller named
    // A rewrite, until Close; mFile is then its stream. Null for the other modes.
    std::unique_ptr<os::TAtomicFile> mReplacement;
    bool mWriteFailed = false;
};
