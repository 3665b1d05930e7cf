#pragma once
// Set-up shared by the hiscore suites: a private folder per test (tests run as parallel
// processes) that is the current folder and holds the user folder and the log, the settings
// the hiscore client reads, and helpers to poll requests and take queries apart.

#include "core/DataFolders.h"
#include "core/FileMap.h"
#include "core/Log.h"
#include "hiscore/TQmHiscores.h"
#include "hiscore/TSimpleHttp.h"
#include "app/Settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace hiscoretest {

namespace fs = std::filesystem;

inline constexpr const char* kKey = "Tessavale0Ky";

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Waits for a condition that a worker thread will make true. The bound only keeps a broken
// build from hanging the suite; it is no statement about speed.
inline bool Eventually(const std::function<bool()>& condition) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// %XX and '+' decoded.
inline std::string UrlDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i] == '+' ? ' ' : text[i]);
        }
    }
    return out;
}

// The query's name=value pairs in order, values decoded.
inline std::vector<std::pair<std::string, std::string>> QueryPairs(const std::string& query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::stringstream in(query);
    std::string part;
    while (std::getline(in, part, '&')) {
        size_t equals = part.find('=');
        pairs.emplace_back(part.substr(0, equals),
                           equals == std::string::npos ? "" : UrlDecode(part.substr(equals + 1)));
    }
    return pairs;
}

class THiscoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the test's own servers on 127.0.0.1 are spoken to, never through a proxy.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        root = fs::temp_directory_path() / ("tessavale-hiscore-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "user");
        previous = fs::current_path();
        fs::current_path(root);
        SetLogFolder((root / "log").c_str());
        SetDataFolders(TString(((root / "user").string() + "/").c_str()), TString(""), TString(""));
        FileMapInit();
        ClearSettings();
        SetConfig("encryptionkey", kKey);
        SetConfig("gamename", "Tessa Vale");
        SetConfig("version", "1.2");
    }

    void TearDown() override {
        // Every client of the test is gone; its workers end before the process may.
        TSimpleHttp::WaitForReleasedRequests();
        ClearSettings();
        FileMapClear();
        SetDataFolders(TString(""), TString(""), TString(""));
        fs::current_path(previous);
        fs::remove_all(root);
    }

    // A client for the player "Ann" in the game mode "classic".
    static std::unique_ptr<TQmHiscores> MakeHiscores(bool save = true) {
        auto hiscores = std::make_unique<TQmHiscores>(save);
        hiscores->SetString(TQmHiscores::kUserName, "Ann");
        hiscores->SetString(TQmHiscores::kGameMode, "classic");
        return hiscores;
    }

    fs::path UserFile(const char* name) const { return root / "user" / name; }
    std::string LogText() const { return ReadBytes(root / "log" / "logfile.txt"); }
    bool LogHas(const std::string& part) const { return LogText().find(part) != std::string::npos; }

    fs::path root;
    fs::path previous;
};

}  // namespace hiscoretest
