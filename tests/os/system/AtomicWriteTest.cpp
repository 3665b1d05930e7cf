/*
 * Runs AtomicWrite and TAtomicFile on real files and judges them by what is left on disk. The
 * fixture gives a test its own scratch folder; the tests then read back the target and list the
 * folder, so a stray temporary file fails a test just as wrong data does. They cover a full
 * replace, a write that is dropped before commit, the clearing of temporary files whose writers
 * have ended, and failures that must report a reason.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "os/system/AtomicWrite.h"

namespace os {
namespace {

namespace fs = std::filesystem;

class AtomicWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Test name and process id together keep two test processes that run at once out of each
        // other's folder.
        mFolder = fs::temp_directory_path() /
                  ("tessavale-atomic-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) +
                   "-" + std::to_string(::getpid()));
        // An earlier process with the same id may have left its folder behind, and its files would
        // show up in Listing.
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
    }
    void TearDown() override { fs::remove_all(mFolder); }

    std::string Path(const char* name) const { return (mFolder / name).string(); }
    // A missing file also reads as "", so an expected "" proves an empty file only together with
    // Listing.
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The names in the folder, so that a temporary file left behind shows.
    std::string Listing() const {
        // The order of directory entries is unspecified, so the tests compare this with one
        // expected name, such as "data.bin " with its closing space.
        std::string names;
        for (const auto& entry : fs::directory_iterator(mFolder)) names += entry.path().filename().string() + " ";
        return names;
    }

    fs::path mFolder;
};

TEST_F(AtomicWriteTest, ReplacesTheWholeFileAndLeavesNothingElse) {
    const std::string path = Path("data.bin");
    ASSERT_TRUE(AtomicWrite(path, "first contents", 14));
    ASSERT_TRUE(AtomicWrite(path, "new", 3));
    EXPECT_EQ(Contents(path), "new");
    ASSERT_TRUE(AtomicWrite(path, nullptr, 0));
    EXPECT_EQ(Contents(path), "");
    EXPECT_EQ(Listing(), "data.bin ");
}

TEST_F(AtomicWriteTest, TheTargetIsUntouchedUntilCommit) {
    const std::string path = Path("prefs.txt");
    ASSERT_TRUE(AtomicWrite(path, "old", 3));
    {
        TAtomicFile file(path);
        ASSERT_NE(file.Stream(), nullptr);
        std::fputs("half of the new", file.Stream());
        // Without the flush the text could still sit in the stdio buffer, and the check below
        // would pass even if the stream wrote straight into the target.
        std::fflush(file.Stream());
        EXPECT_EQ(Contents(path), "old");
    }  // never committed
    EXPECT_EQ(Contents(path), "old");
    EXPECT_EQ(Listing(), "prefs.txt ");

    TAtomicFile file(path);
    std::fputs("all of the new", file.Stream());
    file.Abandon();
    EXPECT_FALSE(file.Commit());  // nothing left to commit
    EXPECT_EQ(Contents(path), "old");
}

// A process that has ended: a child that leaves at once.
pid_t EndedProcess() {
    // The child leaves by _exit so that it neither runs the test program's exit handlers nor
    // flushes copied buffers. The wait reaps it; until then its id would still belong to an
    // existing process.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST_F(AtomicWriteTest, ASuccessfulWriteClearsTheTemporaryFilesOfWritersThatDied) {
    const std::string dead = std::to_string(EndedProcess());
    const std::string self = std::to_string(::getpid()), running = std::to_string(::getppid());
    // The last three names break the pattern of target, ".tmp", process id, "-" and number: one
    // has letters for the id, one a letter for the number, one no number.
    const std::vector<std::string> kept = {"prefs.txt.tmp" + self + "-99",    // this process may still write it
                                           "prefs.txt.tmp" + running + "-3",  // so may a running one
                                           "other.txt.tmp" + dead + "-0",     // another file's
                                           "prefs.txt.tmpabc-1",
                                           "prefs.txt.tmp" + dead + "-x",
                                           "prefs.txt.tmp" + dead};
    for (const std::string& name : kept) std::ofstream(Path(name.c_str())) << "x";
    std::ofstream(Path(("prefs.txt.tmp" + dead + "-0").c_str())) << "half";
    std::ofstream(Path(("prefs.txt.tmp" + dead + "-12").c_str())) << "half";

    ASSERT_TRUE(AtomicWrite(Path("prefs.txt"), "new", 3));
    EXPECT_EQ(Contents(Path("prefs.txt")), "new");
    EXPECT_FALSE(fs::exists(Path(("prefs.txt.tmp" + dead + "-0").c_str())));
    EXPECT_FALSE(fs::exists(Path(("prefs.txt.tmp" + dead + "-12").c_str())));
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(Path(name.c_str()))) << name;
}

TEST_F(AtomicWriteTest, FailuresKeepTheOldStateAndSayWhy) {
    fs::create_directories(mFolder / "folder" / "inside");
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {Path("missing/data.bin"), "cannot create a temporary file"},
        {"", "cannot create a temporary file"},
        // A folder that is not empty cannot be replaced by a file.
        {Path("folder"), "rename failed"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(AtomicWrite(c.path, "x", 1, &why)) << c.path;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test and more detail may follow the reason.
        EXPECT_EQ(why.rfind(c.reason, 0), 0u) << c.path << ": " << why;
    }
    EXPECT_TRUE(fs::is_directory(mFolder / "folder" / "inside"));
    // The failed rename had a temporary file by then, and the listing shows that it was removed.
    EXPECT_EQ(Listing(), "folder ");
}

}  // namespace
}  // namespace os
