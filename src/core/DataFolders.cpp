/*
 * Keeps the three data roots and works out the real folders on the host. The roots are shared
 * between threads, so they are written and read under the file layer's lock, and what crosses it
 * is a detached copy. The folder queries do not touch the stored roots: they ask the host and hand
 * the path to the caller, who may then pass it to SetDataFolders.
 */
#include "core/DataFolders.h"

#include "core/FileLayerLock.h"
#include "core/Log.h"
#include "core/RealPath.h"
#include "os/system/Folders.h"
#include "os/system/Paths.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr const char* kMakerFolder = "Quenmoor";

TString gUserFolder;
TString gCommonFolder;
TString gDesktopFolder;

// Takes the folder by reference so that the string is first read with the lock held; the copy is
// complete before the lock is released.
TString Locked(const TString& folder) {
    TFileLayerLock lock(FileLayerMutex());
    return Detached(folder);
}

// Copies text and terminator when they fit: 0, else the length of the text.
int CopyOut(const std::string& text, char* out, int outSize) {
    // An equal size is refused too, because the terminator needs a byte: 10 characters want an
    // outSize of 11, and with 10 the result is 10.
    if (outSize <= 0 || text.size() >= static_cast<size_t>(outSize)) return static_cast<int>(text.size());
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 0;
}

}  // namespace

void SetDataFolders(TString user, TString common, TString desktop) {
    TFileLayerLock lock(FileLayerMutex());
    gUserFolder = Detached(user);
    gCommonFolder = Detached(common);
    gDesktopFolder = Detached(desktop);
}

TString CurrentUserFolder() { return Locked(gUserFolder); }
TString CurrentCommonFolder() { return Locked(gCommonFolder); }
TString CurrentDesktopFolder() { return Locked(gDesktopFolder); }

TString GetFullPath(const char* name) {
    if (!name) return TString();
    std::string text = name;
    std::replace(text.begin(), text.end(), '\\', '/');
    std::string full;
    if (!os::GetAbsolutePath(text, &full)) return TString();
    return TString(full.c_str());
}

int GetUserDataFolder(bool common, const char* gameFolder, char* out, int outSize) {
    if (!gameFolder || !out) return -1;
    // Tested before anything is created, so a refused name leaves no folder behind.
    if (HasParentStep(TString(gameFolder))) {
        LogPrintf("game folder %s climbs out of its data folder; refused", gameFolder);
        return -1;
    }
    std::string root;
    if (!os::GetDataRoot(common, &root)) return -1;
    std::string folder = GetFullPath(root.c_str()).CStr();
    if (folder.empty()) return -1;
    if (folder.back() != '/') folder += '/';
    folder += kMakerFolder;
    folder += '/';
    // The outer folder comes first, so the game folder has its parent when it is made.
    os::MakeFolder(folder);
    folder += gameFolder;
    folder += '/';
    os::MakeFolder(folder);
    return CopyOut(folder, out, outSize);
}

int GetDesktopFolder(char* out, int outSize) {
    if (!out) return -1;
    std::string desktop;
    if (!os::GetDesktopRoot(&desktop)) return -1;
    std::string full = GetFullPath(desktop.c_str()).CStr();
    if (full.empty()) return -1;
    // The length test keeps a desktop of "/" from becoming empty.
    if (full.size() > 1 && full.back() == '/') full.pop_back();
    return CopyOut(full, out, outSize);
}
