#pragma once
// Walks the entries of one folder in byte order of their names, "." and ".." left out.

#include "core/TString.h"

#include <string>
#include <vector>

class TDirScanner {
public:
    // Starts a new walk over `folder` (cut to 255 characters); false when it cannot be read.
    bool Open(const char* folder);
    // The next entry. With isDirectory null only files are returned; otherwise folders too,
    // and *isDirectory tells which. False when the walk has ended or none runs.
    bool Next(TString* name, bool* isDirectory);
    void Close();

private:
    struct Entry {
        std::string name;
        bool isFolder;
    };
    std::vector<Entry> mEntries;
    size_t mNext = 0;
    bool mRunning = false;
};
