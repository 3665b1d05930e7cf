/*
 * Builds a temporary tree named after the process and the running test, points HOME and two XDG
 * variables into it, and deletes it on destruction. Create the object before the code under test
 * reads those variables. The static Write and Read move whole files as raw bytes.
 */
#pragma once
// A private folder tree for one test process: the XDG data, config and home folders point
// into it, and the current folder is put back when the test ends.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class PlatformTestFolder {
public:
    PlatformTestFolder() : mOldCurrent(std::filesystem::current_path()) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info ? std::string(info->test_suite_name()) + "-" + info->name() : "global";
        // Parameterized tests have slashes in their names, which would otherwise split the folder
        // name into nested folders.
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        mRoot =
            std::filesystem::temp_directory_path() / ("tessavale-platform-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot / "home");
        setenv("HOME", (mRoot / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (mRoot / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (mRoot / "config").c_str(), 1);
    }
    ~PlatformTestFolder() {
        std::error_code ignored;
        // The current folder is left before the tree is removed, and the error code keeps file
        // system errors from being thrown out of the destructor.
        std::filesystem::current_path(mOldCurrent, ignored);
        std::filesystem::remove_all(mRoot, ignored);
    }
    PlatformTestFolder(const PlatformTestFolder&) = delete;
    PlatformTestFolder& operator=(const PlatformTestFolder&) = delete;

    const std::filesystem::path& Root() const { return mRoot; }

    static void Write(const std::filesystem::path& path, const std::string& bytes) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    // A file that cannot be opened reads as an empty string.
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    std::filesystem::path mOldCurrent;
    std::filesystem::path mRoot;
};
