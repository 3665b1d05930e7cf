// Any bytes as a pack file: the index reader must keep only entries that lie inside the file,
// and every entry it keeps must open and read in both modes without leaving its bytes.
#include "core/File.h"
#include "core/FileLayerLock.h"
#include "core/FileMap.h"
#include "core/FlatFilePack.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string PackPath() {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("tessavale-fuzz-pack-" + std::to_string(::getpid()) + ".qmp"))
            .string();
    return path;
}

void ReadAll(const TString& name, int mode) {
    TFile file;
    if (!file.Open(name, mode)) return;
    std::vector<char> buffer(static_cast<size_t>(file.GetLength()) + 1);
    while (file.Read(buffer.data(), 97) > 0) {}
    file.Seek(-5, kSeekEnd);
    file.Ungetc();
    file.Read(buffer.data(), static_cast<int>(buffer.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = PackPath();
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    FileMapClear();
    LoadFlatFilePack(gFileMap, TString(("::" + path).c_str()));
    std::vector<TString> names;
    {
        TFileLayerLock lock(FileLayerMutex());
        for (const auto& entry : gFileMap) names.push_back(TString(entry.first.CStr()));
    }
    for (const TString& name : names) {
        ReadAll(name, kFileReadBinary);
        ReadAll(name, kFileReadText);
    }
    return 0;
}
