/*
 * Scans a folder for packs, reads each index through an ordinary TFile and then maps the pack for
 * later reads. A pack's place in gFlatFilePacks is written into its map entries, so slots are
 * reused or appended, not removed. The index is read before the pack is mapped, so the map can
 * hold entries of a pack that failed to map; TFlatFileMap::Open refuses those.
 */
#include "core/FlatFilePack.h"

#include "core/DataFolders.h"
#include "core/DirScanner.h"
#include "core/File.h"
#include "core/FileLayerLock.h"
#include "core/Log.h"
#include "core/RealPath.h"
#include "os/system/MappedFile.h"

#include <cstdint>
#include <cstring>

std::vector<TFileMapHandler> gFlatFilePacks;

namespace {

bool ReadU32(TFile& file, uint32_t* value) {
    unsigned char b[4];
    if (file.Read(b, 4) != 4) return false;
    *value = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

// Reads entries until the count is reached or the index ends early.
void ReadIndex(TFile& file, const TString& packName, int packNumber, TFileMap& fileMap) {
    uint32_t count = 0;
    if (!ReadU32(file, &count)) {
        LogPrintf("pack %s has no entry count", packName.CStr());
        return;
    }
    const unsigned long long fileSize = static_cast<unsigned long long>(file.GetLength());
    for (uint32_t i = 0; i < count; ++i) {
        unsigned char length = 0;
        char name[256];
        uint32_t offset = 0, size = 0;
        // The fields are read in file order, and the first short read ends the index. A one-byte
        // length is at most 255, so the name fits its buffer.
        if (file.Read(&length, 1) != 1 || file.Read(name, length) != length || !ReadU32(file, &offset) ||
            !ReadU32(file, &size)) {
            LogPrintf("pack %s: index ends after %u of %u entries", packName.CStr(), i, count);
            return;
        }
        // The whole entry has been read by now, so refusing it below still leaves the file at the
        // start of the next one.
        TString key(name, length);
        if (key.Length() != length || length == 0) {
            LogPrintf("pack %s: entry %u has an empty name or one holding a zero byte; refused", packName.CStr(), i);
            continue;
        }
        // Summed in 64 bits: offset 4294967295 plus size 2 would wrap to 1 in 32 bits and pass the
        // test.
        if (static_cast<unsigned long long>(offset) + size > fileSize) {
            LogPrintf("pack %s: entry %s (offset %u, size %u) lies beyond the end of the file; refused",
                      packName.CStr(), key.CStr(), offset, size);
            continue;
        }
        key.ToLower();
        // Entry data at offset 100 with size 50 in pack 3 becomes "@3:100,50". A key already in
        // the map is replaced, so the pack loaded last wins.
        fileMap[key] = TString::Format("@%d:%ld,%ld", packNumber, static_cast<long>(offset), static_cast<long>(size));
    }
}

}  // namespace

bool TFileMapHandler::Open(TString name) {
    Close();
    // Set before anything can fail, so a handler without a mapping still carries the name that
    // LoadFlatFilePack searches for.
    mName = Detached(name);
    TString path = mName.CStr()[0] == ':' && mName.CStr()[1] == ':' ? mName.Substr(2) : mName;
    bool exists = false;
    TString full = GetFullPath(FindRealPath(path, &exists).CStr());
    if (!exists || full.IsEmpty()) return false;
    auto data = std::make_shared<TFileMapData>();
    if (!data->Open(full.CStr())) return false;
    mData = std::move(data);
    return true;
}

void TFileMapHandler::Close() { mData.reset(); }

const unsigned char* TFileMapHandler::GetView() const { return mData ? mData->Data() : nullptr; }

unsigned long TFileMapHandler::GetSize() const { return mData ? static_cast<unsigned long>(mData->Size()) : 0; }

void LoadFlatFilePacks(TString folder, TFileMap& fileMap) {
    TString base = Detached(folder);
    TDirScanner scanner;
    if (!scanner.Open(base.CStr())) return;
    TString name;
    while (scanner.Next(&name, nullptr)) {
        if (name.Find(TString(".qmp")) < 0) continue;
        // The pack is read from where the scan found it; for the assets folder that is
        // "::assets/<name>".
        LoadFlatFilePack(fileMap, TString("::") + base + TString("/") + name);
    }
}

void LoadFlatFilePack(TFileMap& fileMap, TString packName) {
    TString ownName = Detached(packName);
    // Already held by this thread when the call comes from a folder scan, which is why the mutex
    // must be recursive.
    TFileLayerLock lock(FileLayerMutex());
    // A new name gets the next free number; a name already in the list takes over its old slot, so
    // entries made earlier still point to the right pack.
    int packNumber = static_cast<int>(gFlatFilePacks.size());
    for (size_t i = 0; i < gFlatFilePacks.size(); ++i) {
        if (gFlatFilePacks[i].GetName() == ownName) {
            packNumber = static_cast<int>(i);
            // Entries opened from the old mapping keep it alive until they close.
            gFlatFilePacks[i].Close();
            break;
        }
    }
    TFile file;
    if (!file.Open(ownName, kFileReadBinary)) return;
    char magic[4];
    // A new pack that fails here or above has not been added to the list, so it uses up no number.
    if (file.Read(magic, 4) != 4 || std::memcmp(magic, "QMPK", 4) != 0) return;
    ReadIndex(file, ownName, packNumber, fileMap);
    TFileMapHandler handler;
    if (!handler.Open(ownName)) LogPrintf("Failed to open flat file %s", ownName.CStr());
    // The handler is stored even when mapping failed, because the index entries already carry this
    // number and the next pack must not get it.
    if (packNumber == static_cast<int>(gFlatFilePacks.size()))
        gFlatFilePacks.push_back(handler);
    else
        gFlatFilePacks[packNumber] = handler;
    file.Close();
}
