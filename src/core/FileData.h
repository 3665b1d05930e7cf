#pragma once
// The back end behind a TFile: a disk file, a block of memory or an entry of a mapped pack.

#include "core/TString.h"

// Open modes, as the C library's "rb", "rt", "wb", "wt", "ab", "at". Any other value reads text.
constexpr int kFileReadBinary = 0;
constexpr int kFileReadText = 1;
constexpr int kFileWriteBinary = 2;
constexpr int kFileWriteText = 3;
constexpr int kFileAppendBinary = 4;
constexpr int kFileAppendText = 5;

// Seek origins. The order is the engine's own, not the C library's.
constexpr int kSeekCurrent = 0;
constexpr int kSeekStart = 1;
constexpr int kSeekEnd = 2;

inline int NormalFileMode(int mode) {
    return mode >= kFileReadBinary && mode <= kFileAppendText ? mode : kFileReadText;
}
inline bool IsWriteMode(int mode) { return NormalFileMode(mode) >= kFileWriteBinary; }
// Text modes drop carriage returns on reading and write a line feed as CR LF.
inline bool IsTextMode(int mode) { return NormalFileMode(mode) % 2 == 1; }

class TFileData {
public:
    virtual ~TFileData() = default;
    virtual bool Open(TString name, int mode) = 0;
    virtual void Close() = 0;
    // Steps back over the last byte read.
    virtual void Ungetc() = 0;
    virtual void Seek(long offset, int origin) = 0;
    virtual long Length() = 0;
    virtual long Tell() = 0;
    virtual int Read(void* buffer, int count) = 0;
    virtual int Write(const void* data, int count) = 0;
    virtual bool Eof() = 0;
};
