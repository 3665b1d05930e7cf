#pragma once
// Packs: uncompressed archives (".qmp") whose index is read once and whose bytes stay mapped
// read-only. Each entry becomes a file map entry "@<pack>:<offset>,<size>".
//
// Layout, little-endian: "QMPK", the entry count (u32), then per entry its name length (u8),
// the name, the data offset from the start of the pack (u32) and the data size (u32).

#include "core/FileMap.h"
#include "core/TString.h"

#include <memory>
#include <vector>

namespace os {
class MappedFile;
}

// One mapped pack. Shared by every handler copy and every open entry, so the bytes stay
// mapped while anything still reads them.
using TFileMapData = os::MappedFile;

class TFileMapHandler {
public:
    virtual ~TFileMapHandler() = default;

    // Maps the file (a leading "::" dropped) read-only; false when it cannot be mapped.
    bool Open(TString name);
    // Lets go of this handler's share of the mapping.
    void Close();

    const unsigned char* GetView() const;
    unsigned long GetSize() const;
    const TString& GetName() const { return mName; }

private:
    std::shared_ptr<TFileMapData> mData;
    TString mName;
};

// The loaded packs; the index of a pack is its pack number. Hold FileLayerMutex() to touch it.
extern std::vector<TFileMapHandler> gFlatFilePacks;

// Loads every file of `folder` (not its subfolders) whose name holds ".qmp" as a pack.
void LoadFlatFilePacks(TString folder, TFileMap& fileMap);

// Reads the index of one pack (a "::" real path) into the map and maps the pack. Loading a
// name again keeps its pack number. Index entries whose data lies beyond the end of the file
// are refused with a log line; an index cut short ends at the first entry that is incomplete.
void LoadFlatFilePack(TFileMap& fileMap, TString packName);
