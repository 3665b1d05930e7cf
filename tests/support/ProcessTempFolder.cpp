/*
 * Builds a uniquely named folder and redirects the environment and the log into it; the destructor
 * deletes the tree. mPath links the two: if mkdtemp fails it stays empty, the environment is left
 * alone and there is nothing to remove.
 */
#include "support/ProcessTempFolder.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/Log.h"

TProcessTempFolder::TProcessTempFolder() {
    const char* parent = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    std::string pattern = std::string(parent && *parent ? parent : "/tmp") + "/tessavale-test-XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
        std::perror("tessavale tests: no private temporary folder");
        return;
    }
    mPath = name.data();
    namespace fs = std::filesystem;
    std::error_code ignored;
    for (const char* sub : {"tmp", "home"}) fs::create_directories(fs::path(mPath) / sub, ignored);
    ::setenv("TMPDIR", (mPath + "/tmp").c_str(), 1);
    ::setenv("HOME", (mPath + "/home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (mPath + "/home/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (mPath + "/home/.config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (mPath + "/home/.cache").c_str(), 1);
    SetLogFolder((mPath + "/log").c_str());
}

TProcessTempFolder::~TProcessTempFolder() {
    if (mPath.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}
