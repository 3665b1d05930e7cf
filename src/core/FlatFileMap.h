#pragma once
// One entry of a mapped pack, read straight from the pack's view.

#include "core/FileData.h"
#include "core/FlatFilePack.h"

class TFlatFileMap : public TFileData {
public:
    ~TFlatFileMap() override { Close(); }
    // `name` is the resolved text "@<pack>:<offset>,<size>". Any mode opens; writing gives 0.
    bool Open(TString name, int mode) override;
    void Close() override;
    void Ungetc() override { Seek(-1, kSeekCurrent); }
    // Lands inside the entry: past the end on the end, before the start on the start.
    void Seek(long offset, int origin) override;
    long Length() override { return mSize; }
    long Tell() override { return mPosition; }
    int Read(void* buffer, int count) override;
    int Write(const void*, int) override { return 0; }
    bool Eof() override { return mPosition == mSize; }

private:
    int mMode = kFileReadBinary;
    const unsigned char* mData = nullptr;
    long mSize = 0;
    long mPosition = 0;
    TFileMapHandler mPack;  // keeps the mapping alive while the entry is open
};
