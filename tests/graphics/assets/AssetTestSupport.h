#pragma once
// Fixtures of the asset tests: files served from memory through the file layer, and the
// pictures of ImageFixtures.h.

#include <map>
#include <string>

#include "ImageFixtures.h"

#include "core/FileMap.h"
#include "core/TString.h"

namespace assettest {

// Files under logical names for the life of the object.
class TMemoryFiles {
public:
    ~TMemoryFiles() {
        for (const auto& entry : mFiles) RegisterMemoryFile(TString(entry.first.c_str()), nullptr, 0);
    }
    void Add(const std::string& name, std::string bytes) {
        std::string& stored = mFiles[name];
        stored = std::move(bytes);
        RegisterMemoryFile(TString(name.c_str()), stored.data(), stored.size());
    }

private:
    std::map<std::string, std::string> mFiles;
};

}  // namespace assettest
