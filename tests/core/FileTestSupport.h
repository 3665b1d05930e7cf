#pragma once
// Shared set-up of the file layer tests: a private folder tree per test process, the current
// folder moved into it, and the file layer's global state emptied before and after.

#include "core/DataFolders.h"
#include "core/FileLayerLock.h"
#include "core/FileMap.h"
#include "core/FlatFilePack.h"
#include "core/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace filetest {

namespace fs = std::filesystem;

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One entry of a pack under construction. Without an explicit offset/size the entry points at
// its own data, stored after the index.
struct TPackEntry {
    std::string name;
    std::string data;
    int64_t offset = -1;
    int64_t size = -1;
};

inline void PutU32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A pack file's bytes; `count` overrides the entry count written in the header.
inline std::string BuildPack(const std::vector<TPackEntry>& entries, int64_t count = -1) {
    size_t indexSize = 8;
    for (const TPackEntry& e : entries) indexSize += 1 + e.name.size() + 8;
    std::string index = "QMPK", data;
    PutU32(&index, static_cast<uint32_t>(count >= 0 ? count : static_cast<int64_t>(entries.size())));
    for (const TPackEntry& e : entries) {
        index.push_back(static_cast<char>(e.name.size()));
        index += e.name;
        PutU32(&index, static_cast<uint32_t>(e.offset >= 0 ? e.offset : static_cast<int64_t>(indexSize + data.size())));
        PutU32(&index, static_cast<uint32_t>(e.size >= 0 ? e.size : static_cast<int64_t>(e.data.size())));
        data += e.data;
    }
    return index + data;
}

// What ResolvePath gives, or "" when it gives nothing.
inline std::string Resolve(const std::string& name, bool mustExist = false) {
    return ResolvePath(TString(name.c_str()), mustExist).CStr();
}

inline void ResetFileLayer() {
    FileMapClear();
    SetDataFolders(TString(""), TString(""), TString(""));
    TFileLayerLock lock(FileLayerMutex());
    gFlatFilePacks.clear();
}

class TFileLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        root = fs::temp_directory_path() / ("tessavale-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        previous = fs::current_path();
        fs::current_path(root);
        SetLogFolder((root / "log").c_str());
        ResetFileLayer();
    }

    void TearDown() override {
        ResetFileLayer();
        fs::current_path(previous);
        fs::remove_all(root);
    }

    // Sets the three data folders to root/user/, root/common/ and root/desktop.
    void UseDataFolders() {
        fs::create_directories(root / "user");
        fs::create_directories(root / "common");
        fs::create_directories(root / "desktop");
        SetDataFolders(TString(UserFolder().c_str()), TString((root / "common").string().append("/").c_str()),
                       TString((root / "desktop").c_str()));
    }

    std::string UserFolder() const { return (root / "user").string() + "/"; }
    std::string LogText() const { return ReadBytes(root / "log" / "logfile.txt"); }

    fs::path root;
    fs::path previous;
};

}  // namespace filetest
