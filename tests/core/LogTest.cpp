/*
 * Checks the log's line format, its cut of long messages, its wrap and its restart by reading back
 * the bytes on disk. Every test begins with SetLogFolder on a deleted folder, so offsets count
 * from an empty log.
 */
#include "core/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("tessavale-log-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        SetLogFolder(folder.c_str());
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path file() const { return folder / "logfile.txt"; }
    fs::path folder;
};

TEST_F(LogTest, LineFormat) {
    EXPECT_EQ(std::string(GetLogPath().CStr()), file().string());
    LogPrintf("hello %d", 7);
    LogPrintf("two\nlines");
    std::string text = ReadAll(file());
    // The stamp takes 24 characters, followed by ": ". A line feed inside a message becomes CR LF,
    // and the text after it gets no stamp of its own.
    std::regex line(R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 123]\d \d\d:\d\d:\d\d \d{4}: hello 7\r\n)"
                    R"(.{24}: two\r\nlines\r\n)");
    EXPECT_TRUE(std::regex_match(text, line)) << text;
}

TEST_F(LogTest, LongMessageIsCut) {
    std::string big(40000, 'x');
    LogPrintf("%s", big.c_str());
    // Of the 40000 characters 29999 are kept, framed by stamp, separator and line end.
    EXPECT_EQ(ReadAll(file()).size(), 24u + 2 + 29999 + 2);
}

TEST_F(LogTest, WrapsFrom102400To51200) {
    // Each line is 24 + 2 + 998 + 2 = 1026 bytes.
    std::string body(998, 'a');
    long offset = 0;
    // Runs 100 times: 99 lines reach 101574, still within the bound, and the next reaches 102600.
    while (offset <= 102400) {
        LogPrintf("%s", body.c_str());
        offset += 1026;
    }
    // The offset is now past 102400: the next line goes to 51200 behind the banner.
    std::string before = ReadAll(file());
    ASSERT_EQ(static_cast<long>(before.size()), offset);
    LogPrintf("after wrap");
    std::string after = ReadAll(file());
    EXPECT_EQ(after.size(), before.size());  // never truncated
    const std::string banner = "\r\n\r\n\r\n\r\n ****************** LOG WRAP AROUND ******************\r\n\r\n\r\n\r\n";
    EXPECT_EQ(after.substr(51200, banner.size()), banner);
    // Skips the 24 characters of the stamp, which vary.
    EXPECT_EQ(after.substr(51200 + banner.size() + 24, 14), ": after wrap\r\n");
}

TEST_F(LogTest, NewFolderStartsEmptyLog) {
    LogPrintf("first run");
    SetLogFolder(folder.c_str());
    // Setting the same folder again removes the old log, and the new one appears only with its
    // first line.
    EXPECT_FALSE(fs::exists(file()));
    LogPrintf("second");
    EXPECT_EQ(ReadAll(file()).substr(24), ": second\r\n");
}

}  // namespace
