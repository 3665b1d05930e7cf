/*
 * Tests three services at the edge of the program: message boxes, web links and the lock that lets
 * one copy run. Message boxes get an automatic answer and links go to a recording spawner, so
 * nothing appears on screen and no browser starts. The instance lock is tested for real, with
 * forked children playing the second copy and reporting through their exit status. Settings that
 * outlast a test are put back by scope guards.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "os/system/InstanceLock.h"
#include "os/system/MessageBox.h"
#include "os/system/WebLink.h"
#include "support/ScopeExit.h"

namespace os {
namespace {

TEST(MessageBox, AutoAnswerRecordsTheBox) {
    SetMessageBoxAutoAnswer(TMessageBoxAnswer::kNo);
    // The automatic answer outlives this test unless cleared, and the guard also runs when an
    // ASSERT returns early.
    const TScopeExit restore([] { ClearMessageBoxAutoAnswer(); });
    EXPECT_EQ(ShowMessageBox("Really quit?", "Question", TMessageBoxButtons::kYesNo, TMessageBoxIcon::kWarning),
              TMessageBoxAnswer::kNo);
    // This box offers only the default OK button, yet the set answer comes back as it is.
    EXPECT_EQ(ShowMessageBox("Second", "Error"), TMessageBoxAnswer::kNo);
    std::vector<TMessageBoxRecord> boxes = TakeAnsweredMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Really quit?");
    EXPECT_EQ(boxes[0].caption, "Question");
    EXPECT_EQ(boxes[0].buttons, TMessageBoxButtons::kYesNo);
    EXPECT_EQ(boxes[0].icon, TMessageBoxIcon::kWarning);
    EXPECT_EQ(boxes[1].buttons, TMessageBoxButtons::kOk);
    // Taking the records also empties them.
    EXPECT_TRUE(TakeAnsweredMessageBoxes().empty());
}

// RecordSpawn captures nothing, so what it saw and what it should answer are kept here at
// namespace scope.
std::vector<std::vector<std::string>> gSpawned;
bool gSpawnSucceeds = true;

bool RecordSpawn(const std::vector<std::string>& argv) {
    gSpawned.push_back(argv);
    return gSpawnSucceeds;
}

TEST(WebLink, OnlyHttpAndHttpsLinksAreOpened) {
    // The scheme may be in capitals, but it must be there and have a host after it. Blanks and
    // line breaks are refused both in front of the link and inside it.
    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"http://example.org/", true},
        {"https://example.org/scores?id=5&x=%20", true},
        {"HTTPS://Example.org", true},
        {"http://", false},
        {"ftp://example.org/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"example.org", false},
        {"", false},
        {"--help", false},
        {" http://example.org", false},
        {"http://example.org/a b", false},
        {"http://example.org/\nsecond", false},
        {"https://example.org/;rm -rf", false},
    };
    SetProgramSpawner(&RecordSpawn);
    const TScopeExit restore([] {
        SetProgramSpawner(nullptr);
        gSpawnSucceeds = true;
    });
    for (const auto& c : cases) {
        // The record carries over from case to case; clearing it makes the size below count this
        // link alone.
        gSpawned.clear();
        EXPECT_EQ(OpenWebLink(c.url), c.opened) << c.url;
        if (c.opened) {
            ASSERT_EQ(gSpawned.size(), 1u) << c.url;
            // The link must arrive unchanged as a single argument after the program name.
            EXPECT_EQ(gSpawned[0], (std::vector<std::string>{"xdg-open", c.url}));
        } else {
            EXPECT_TRUE(gSpawned.empty()) << c.url;
        }
    }
    // A good link still reports failure when the program could not be started.
    gSpawnSucceeds = false;
    EXPECT_FALSE(OpenWebLink("http://example.org/"));
}

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name holds only the process id, so tests in one process use the same path in turn,
        // and TearDown must clear it between them.
        mFolder = std::filesystem::temp_directory_path() / ("tessavale-lock-" + std::to_string(getpid()));
        std::filesystem::create_directories(mFolder);
        mPath = (mFolder / "instance.lock").string();
    }
    void TearDown() override { std::filesystem::remove_all(mFolder); }

    // What a second copy of the program finds: 0 acquired, 1 held elsewhere, 2 failed.
    // The child ends without releasing: the host must drop its lock.
    int OtherProcessResult() {
        pid_t child = fork();
        if (child == 0) {
            TInstanceLock lock;
            // The result travels as the exit status, and _exit skips the destructor of lock, which
            // might otherwise release it.
            _exit(static_cast<int>(lock.Acquire(mPath)));
        }
        int status = 0;
        waitpid(child, &status, 0);
        // A child ended by a signal gives -1, which equals none of the lock results.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::filesystem::path mFolder;
    std::string mPath;
};

TEST_F(InstanceLockTest, SecondCopyFindsTheLockHeld) {
    TInstanceLock first;
    ASSERT_EQ(first.Acquire(mPath), TInstanceLockResult::kAcquired);
    EXPECT_TRUE(first.IsHeld());
    EXPECT_EQ(first.Acquire(mPath), TInstanceLockResult::kAcquired);  // already ours
    TInstanceLock second;
    // The lock belongs to the object, not to the process: one counted per process would let this
    // second object in.
    EXPECT_EQ(second.Acquire(mPath), TInstanceLockResult::kHeldElsewhere);
    EXPECT_FALSE(second.IsHeld());
    EXPECT_EQ(OtherProcessResult(), static_cast<int>(TInstanceLockResult::kHeldElsewhere));
    first.Release();
    EXPECT_EQ(second.Acquire(mPath), TInstanceLockResult::kAcquired);
}

TEST_F(InstanceLockTest, EndedProcessLeavesNoLock) {
    // The child really gets the lock here and ends with it, so the Acquire below succeeds only if
    // the end of a process frees it.
    EXPECT_EQ(OtherProcessResult(), static_cast<int>(TInstanceLockResult::kAcquired));
    TInstanceLock lock;
    EXPECT_EQ(lock.Acquire(mPath), TInstanceLockResult::kAcquired);
}

TEST_F(InstanceLockTest, ASecondCopyReachesTheHolderThroughTheLockFile) {
    TInstanceLock holder;
    ASSERT_EQ(holder.Acquire(mPath), TInstanceLockResult::kAcquired);
    EXPECT_FALSE(holder.TakeActivationRequest());
    pid_t child = fork();
    // The child turns the answer into 0 for success. Waiting for it below makes sure its request
    // is already pending when the holder looks.
    if (child == 0) _exit(TInstanceLock::AskHolderToActivate(mPath) ? 0 : 1);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // A second request, now from the holder's own process, joins the one from the child before
    // either is taken.
    EXPECT_TRUE(TInstanceLock::AskHolderToActivate(mPath));
    EXPECT_TRUE(holder.TakeActivationRequest()) << "two requests waiting are answered once";
    EXPECT_FALSE(holder.TakeActivationRequest());
    holder.Release();
    EXPECT_FALSE(TInstanceLock::AskHolderToActivate(mPath)) << "nobody holds the lock any more";
}

TEST_F(InstanceLockTest, ALockFileThatNamesNoCopyIsNotFollowed) {
    // The texts are an empty file, a name without its line break, the same name with it, a path, a
    // name with letters for digits and an overlong one. No lock is taken in this test, so none of
    // them leads to a holder.
    const std::string listener = "tessavale-instance-00";
    for (const std::string& text :
         {std::string(), std::string("tessavale-instance-00"), listener + "\n", std::string("/tmp/x\n"),
          std::string("tessavale-instance-zz\n"), "tessavale-instance-" + std::string(200, '0') + "\n"}) {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before it is read.
        std::ofstream(mPath, std::ios::trunc) << text;
        EXPECT_FALSE(TInstanceLock::AskHolderToActivate(mPath)) << text;
    }
    EXPECT_FALSE(TInstanceLock::AskHolderToActivate((mFolder / "missing").string()));
}

TEST_F(InstanceLockTest, UnusablePathFails) {
    TInstanceLock lock;
    // Acquire does not create the missing parent folder.
    EXPECT_EQ(lock.Acquire((mFolder / "missing" / "instance.lock").string()), TInstanceLockResult::kFailed);
    EXPECT_EQ(lock.Acquire(""), TInstanceLockResult::kFailed);
    EXPECT_FALSE(lock.IsHeld());
}

}  // namespace
}  // namespace os
