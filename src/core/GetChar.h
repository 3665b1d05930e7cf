#pragma once
// Byte sources for the XML reader.

#include "core/File.h"
#include "core/TString.h"

#include <cstddef>

class TGetChar {
public:
    virtual ~TGetChar() = default;
    // Steps back one byte; returns c, or -1 when it cannot step back.
    virtual int Unget(int c) = 0;
    // The next byte (0 to 255), -1 at the end.
    virtual int Get() = 0;
    virtual void Rewind() = 0;
};

// A file opened by logical name in text mode.
class TGetCharFile : public TGetChar {
public:
    explicit TGetCharFile(const char* name);
    int Unget(int c) override;
    int Get() override;
    void Rewind() override { mFile.Seek(0, kSeekStart); }
    // Opens the same name again, in binary mode, at its start.
    virtual bool ReopenBinary();

    bool IsOpen() const { return mFile.IsOpen(); }
    TFile& File() { return mFile; }

private:
    TFile mFile;
    TString mName;
};

// Bytes in memory, not owned.
class TGetCharString final : public TGetChar {
public:
    TGetCharString(const char* bytes, size_t size)
        : mBytes(reinterpret_cast<const unsigned char*>(bytes)), mSize(size) {}
    int Unget(int c) override {
        if (mPosition == 0) return -1;
        --mPosition;
        return c;
    }
    int Get() override { return mPosition < mSize ? mBytes[mPosition++] : -1; }
    void Rewind() override { mPosition = 0; }

private:
    const unsigned char* mBytes;
    size_t mPosition = 0;
    size_t mSize;
};
