#pragma once
// A block of memory registered with RegisterMemoryFile, opened for reading.

#include "core/FileData.h"

class TMemoryFile : public TFileData {
public:
    ~TMemoryFile() override { Close(); }
    // `name` is the resolved text "&<address>,<length>"; write modes fail.
    bool Open(TString name, int mode) override;
    void Close() override;
    void Ungetc() override { Seek(-1, kSeekCurrent); }
    // A position past the end, or before the start, lands on the end.
    void Seek(long offset, int origin) override;
    long Length() override { return mLength; }
    long Tell() override { return mPosition; }
    int Read(void* buffer, int count) override;
    int Write(const void*, int) override { return 0; }
    bool Eof() override { return mPosition == mLength; }

private:
    const unsigned char* mBase = nullptr;
    long mPosition = 0;
    long mLength = 0;
    int mMode = kFileReadBinary;
};
