#pragma once
// Files opened by logical name (see core/FileMap.h), whatever lies behind the name: a disk
// file, a block of memory or an entry of a pack.

#include "core/FileData.h"
#include "core/TString.h"

class TFile {
public:
    TFile() = default;
    ~TFile() { Close(); }
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    // Resolves the name and opens what it names. Writing below the user or common folder
    // creates the missing folders on the way.
    bool Open(TString name, int mode);
    void Close();

    // Without anything open: Read and Write give 0, GetLength 0, Tell -1, Eof true.
    int Read(void* buffer, int count) { return mData ? mData->Read(buffer, count) : 0; }
    int Write(const void* data, int count) { return mData ? mData->Write(data, count) : 0; }
    void Seek(long offset, int origin) {
        if (mData) mData->Seek(offset, origin);
    }
    long GetLength() { return mData ? mData->Length() : 0; }
    long Tell() { return mData ? mData->Tell() : -1; }
    bool Eof() { return mData ? mData->Eof() : true; }
    void Ungetc() {
        if (mData) mData->Ungetc();
    }
    bool IsOpen() const { return mData != nullptr; }

private:
    TFileData* mData = nullptr;
};

// The C-style form used by the loaders. FileOpen gives null when the open fails.
TFile* FileOpen(const char* name, int mode);
void FileClose(TFile* file);
void FileSeek(TFile* file, long offset, int origin);
long FileTell(TFile* file);
int FileRead(TFile* file, void* buffer, int count);
int FileWrite(TFile* file, const void* data, int count);
bool FileEof(TFile* file);
// The next byte (0 to 255), or -1 at the end or when nothing could be read.
int FileGetc(TFile* file);
void FileUngetc(TFile* file);
// True when the handle has nothing open.
bool FileError(TFile* file);
// Reads one line, its line end kept, into buffer (at most size - 1 bytes and a terminator).
// Returns the terminator's address, or null when nothing was stored and the file is at its end.
char* FileGets(TFile* file, char* buffer, int size);
// True when the name resolves to a file that is there (see ResolvePath).
bool FileExists(TString name);
