#pragma once
// Sends the log of one test to a folder of its own (tests run in parallel processes) and
// reads it back.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/Log.h"

class TempLog {
public:
    TempLog() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Parameterised tests carry '/' in their names.
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        mFolder = std::filesystem::temp_directory_path() / ("tessavale-log-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(mFolder);
        SetLogFolder(mFolder.c_str());
    }
    ~TempLog() { std::filesystem::remove_all(mFolder); }

    std::string Text() const {
        std::ifstream in(mFolder / "logfile.txt", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Has(const std::string& part) const { return Text().find(part) != std::string::npos; }

private:
    std::filesystem::path mFolder;
};
