/*
 * Reads a whole folder into memory on Open and then hands out the entries one by one. Changes made
 * on disk during a walk therefore do not show in it.
 */
#include "core/DirScanner.h"

#include "os/system/DirScan.h"

namespace {
constexpr size_t kMaxFolderName = 255;
}

bool TDirScanner::Open(const char* folder) {
    // Ends an earlier walk first, so a failed Open leaves none running.
    Close();
    if (!folder) return false;
    std::string name(folder);
    if (name.size() > kMaxFolderName) name.resize(kMaxFolderName);
    std::vector<os::DirEntry> found;
    if (!os::ScanFolder(name, &found)) return false;
    for (os::DirEntry& entry : found) mEntries.push_back({std::move(entry.name), entry.isFolder});
    mRunning = true;
    return true;
}

bool TDirScanner::Next(TString* name, bool* isDirectory) {
    while (mRunning && mNext < mEntries.size()) {
        const Entry& entry = mEntries[mNext++];
        if (entry.isFolder && !isDirectory) continue;
        if (name) *name = TString(entry.name.c_str());
        if (isDirectory) *isDirectory = entry.isFolder;
        // Closing frees the entries, and `entry` refers to one of them, so the results are copied
        // out before this.
        if (mNext == mEntries.size()) Close();
        return true;
    }
    Close();
    return false;
}

void TDirScanner::Close() {
    mEntries.clear();
    mNext = 0;
    mRunning = false;
}
