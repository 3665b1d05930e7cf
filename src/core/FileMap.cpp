/*
 * Turns logical names into text a back end can open, and fills the map that holds the answers.
 * Filling walks folder trees and stores lower-cased keys. Lookup lower-cases its name the same
 * way, asks the map first and only then applies the prefix rules. Paths worked out for the user,
 * common and desktop folders are stored, so a later lookup ends at the map. Each public function
 * takes the file layer lock itself, and the helpers that touch the map count on it being held.
 */
#include "core/FileMap.h"

#include "core/DataFolders.h"
#include "core/DirScanner.h"
#include "core/FileLayerLock.h"
#include "core/FlatFilePack.h"
#include "core/Log.h"
#include "core/RealPath.h"
#include "os/system/Paths.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

TFileMap gFileMap;

namespace {

// Folder links can form loops; no real asset tree is this deep.
constexpr int kMaxFolderDepth = 32;

// An empty prefix matches every text, which lets FileMapFindNext walk the whole map.
bool StartsWith(const TString& text, const char* prefix) {
    return std::strncmp(text.CStr(), prefix, std::strlen(prefix)) == 0;
}

TString Lowered(const TString& text) {
    TString copy = Detached(text);
    copy.ToLower();
    return copy;
}

// "assets", optionally followed by a separator and more.
bool IsAssetsPath(const TString& name) {
    char after = name.CharAt(6);
    return StartsWith(name, "assets") && (after == 0 || after == '/' || after == '\\');
}

TString ResolveInFolder(const TString& key, const char* prefix, const TString& folder, bool mustExist) {
    if (folder.IsEmpty()) return TString();
    TString rest = key.Substr(static_cast<int>(std::strlen(prefix)));
    if (HasParentStep(rest)) {
        LogPrintf("file name %s climbs out of its folder; refused", key.CStr());
        return TString();
    }
    bool exists = false;
    TString path = FindRealPath(folder + TString("/") + rest, &exists);
    // Tested before the store below, so a failed lookup leaves no entry behind.
    if (mustExist && !(exists && os::IsReadWritable(path.CStr()))) return TString();
    gFileMap[Detached(key)] = path;
    return path;
}

// Called with the lock held; `original` is the name as the caller wrote it.
TString ResolveLocked(const TString& key, const TString& original, bool mustExist) {
    auto it = gFileMap.find(key);
    // An entry with an empty value counts as missing and falls through to the prefix rules.
    if (it != gFileMap.end() && !it->second.IsEmpty()) return it->second;
    if (StartsWith(key, "::")) {
        // The caller's spelling first: on this host two names may differ only in case.
        TString given = original.Substr(2);
        if (!os::Exists(given.CStr())) {
            bool exists = false;
            given = FindRealPath(key.Substr(2), &exists);
            if (!exists) return TString();
        }
        if (os::IsFolder(given.CStr())) {
            errno = EISDIR;  // for callers that report why nothing could be read
            return TString();
        }
        return os::IsReadable(given.CStr()) ? given : TString();
    }
    if (StartsWith(key, "user:")) return ResolveInFolder(key, "user:", CurrentUserFolder(), mustExist);
    if (StartsWith(key, "common:")) return ResolveInFolder(key, "common:", CurrentCommonFolder(), mustExist);
    if (StartsWith(key, "desktop:")) return ResolveInFolder(key, "desktop:", CurrentDesktopFolder(), mustExist);
    // "assets/gfx/a.png" is looked up again as "gfx/a.png". Both spellings lose the same seven
    // characters, so a "::" name behind the folder keeps the caller's case.
    if (IsAssetsPath(key) && key.Length() > 7) return ResolveLocked(key.Substr(7), original.Substr(7), false);
    return TString();
}

TString JoinPath(const TString& folder, const TString& name) { return folder + TString("/") + name; }

void AddFolder(const TString& folder, const TString& prefix, int depth) {
    if (folder.IsEmpty()) return;
    if (depth > kMaxFolderDepth) {
        LogPrintf("folder %s lies too deep; not scanned", folder.CStr());
        return;
    }
    // Packs come before the scan of this folder, because a later store under the same key replaces
    // the earlier one.
    LoadFlatFilePacks(folder, gFileMap);
    TString relative;
    if (prefix.IsEmpty()) {
        // Without a prefix the key is worked out afresh from the folder at each level:
        // "assets/gfx" gives "gfx/".
        relative = IsAssetsPath(folder) ? folder.Substr(7) : folder;
        if (!relative.IsEmpty()) relative += TString("/");
    }
    TDirScanner scanner;
    if (!scanner.Open(folder.CStr())) return;
    TString name;
    bool isFolder = false;
    while (scanner.Next(&name, &isFolder)) {
        if (isFolder) {
            // A given prefix grows with the depth, from "user:" to "user:saves/". An empty one
            // must stay empty, or the level below would stop deriving its keys from the folder.
            AddFolder(JoinPath(folder, name), prefix.IsEmpty() ? prefix : prefix + name + TString("/"), depth + 1);
            continue;
        }
        gFileMap[Lowered(prefix + relative + name)] = JoinPath(folder, name);
    }
}

}  // namespace

TString ResolvePath(TString name, bool mustExist) {
    TString original = Detached(name);
    TString key = Lowered(name);
    TFileLayerLock lock(FileLayerMutex());
    return Detached(ResolveLocked(key, original, mustExist));
}

// The lock spans all three scans, so no other thread that takes it sees a half-filled map. A
// folder that is unset is skipped by AddFolder.
void FileMapInit() {
    TFileLayerLock lock(FileLayerMutex());
    FileMapAddFolder(TString("assets"), TString());
    FileMapAddFolder(CurrentUserFolder(), TString("user:"));
    FileMapAddFolder(CurrentCommonFolder(), TString("common:"));
}

void FileMapAddFolder(TString folder, TString prefix) {
    TString ownFolder = Detached(folder);
    TString ownPrefix = Detached(prefix);
    TFileLayerLock lock(FileLayerMutex());
    AddFolder(ownFolder, ownPrefix, 0);
}

// The only state between calls is *name, so the map may change in between. On false, *name keeps
// its last value.
bool FileMapFindNext(TString prefix, TString* name, bool recursive) {
    if (!name) return false;
    TString lowPrefix = Lowered(prefix);
    TString after = Detached(*name);
    int prefixLength = lowPrefix.Length();
    TFileLayerLock lock(FileLayerMutex());
    auto it = gFileMap.lower_bound(after < lowPrefix ? lowPrefix : after);
    // Steps on only if the last key is still there; if it was erased, lower_bound already stands
    // on its successor.
    if (it != gFileMap.end() && it->first == after) ++it;
    for (; it != gFileMap.end() && StartsWith(it->first, lowPrefix.CStr()); ++it) {
        // The slash straight after the prefix does not count: for "gfx", the key "gfx/a.png" is
        // kept and "gfx/ui/b.png" is passed over.
        if (!recursive && it->first.FindChar('/', 0, prefixLength + 1) >= 0) continue;
        *name = Detached(it->first);
        return true;
    }
    return false;
}

// The pack list is left alone, so pack numbers stay as they are.
void FileMapClear() {
    TFileLayerLock lock(FileLayerMutex());
    gFileMap.clear();
}

void RegisterMemoryFile(TString name, const void* address, unsigned long length) {
    TString key = Lowered(name);
    TFileLayerLock lock(FileLayerMutex());
    if (!address) {
        gFileMap.erase(key);
        return;
    }
    // A block of 20 bytes at address 4096 becomes "&4096,20", the form TMemoryFile::Open parses.
    // An earlier entry of the same name is replaced.
    gFileMap[key] =
        TString::Format("&%lu,%lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address)), length);
}
