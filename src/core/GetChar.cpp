/*
 * Feeds single bytes from a text-mode TFile, with -1 standing for both the end and a failed read.
 */
#include "core/GetChar.h"

// A failed open is not reported here; ask IsOpen().
TGetCharFile::TGetCharFile(const char* name) : mName(name) { mFile.Open(mName, kFileReadText); }

int TGetCharFile::Unget(int c) {
    if (mFile.Tell() <= 0) return -1;
    mFile.Seek(-1, kSeekCurrent);
    return c;
}

int TGetCharFile::Get() {
    unsigned char byte = 0;
    return mFile.Read(&byte, 1) == 1 ? byte : -1;
}

bool TGetCharFile::ReopenBinary() { return mFile.Open(mName, kFileReadBinary); }
