// TQmHiscores with the optional local server library: a stand-in library records the calls
// and answers what the test scripts.

#include "HiscoreTestSupport.h"
#include "LoopbackServer.h"

#include "hiscore/LocalServerLibrary.h"
#include "hiscore/TQmHiscores.h"
#include "os/system/DynamicLibrary.h"
#include "os/system/Paths.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using hiscoretest::Eventually;

class LocalServerLibraryTest : public hiscoretest::THiscoreTest {
protected:
    void SetUp() override {
        THiscoreTest::SetUp();
        // The test's own handle keeps the library, and so its record, loaded between clients.
        ASSERT_TRUE(mFake.Open(FAKE_LOCAL_SERVER)) << mFake.LastError();
        mSetReply = reinterpret_cast<void (*)(int, const char*)>(mFake.Symbol("FakeServer_SetReply"));
        mCalls = reinterpret_cast<const char* (*)()>(mFake.Symbol("FakeServer_Calls"));
        auto reset = reinterpret_cast<void (*)()>(mFake.Symbol("FakeServer_Reset"));
        ASSERT_TRUE(mSetReply && mCalls && reset);
        // Earlier tests may have left calls in the record, so it is cleared before a client is
        // made. Otherwise the exact comparisons with Calls() would depend on test order.
        reset();
        TLocalServerLibrary::SetPathOverride(TString(FAKE_LOCAL_SERVER));
    }
    void TearDown() override {
        TLocalServerLibrary::SetPathOverride(TString());
        THiscoreTest::TearDown();
    }

    std::string Calls() { return mCalls(); }

    os::DynamicLibrary mFake;
    void (*mSetReply)(int, const char*) = nullptr;
    const char* (*mCalls)() = nullptr;
};

TEST_F(LocalServerLibraryTest, RequestsGoToTheLibraryInsteadOfTheNetwork) {
    {
        // The inner scope destroys the client before the full record is compared, because the
        // closing free line appears only once the client is gone.
        auto hiscores = MakeHiscores();
        EXPECT_EQ(Calls(), "create\n");
        hiscores->RequestCategories();
        // An index of -1 picks no table, so the record shows (null) in the place where index 0
        // gives t in the next test.
        hiscores->RequestScores(-1);
        // This must come before SubmitScore, which sends the score added here: 77 and gd reach the
        // submit line, while <s/> does not.
        hiscores->AddLocalScore(77, false, "gd", "<s/>");
        ASSERT_TRUE(hiscores->SubmitScore("acct", "pw", false));
    }
    EXPECT_EQ(Calls(),
              "create\n"
              "categories|42|Tessa Vale\n"
              "scores|42|Tessa Vale|classic|(null)|(null)\n"
              "submit|42|Tessa Vale|classic|acct|pw|32|1.2|gd|77|" +
                  std::string(hiscoretest::kKey) +
                  "\n"
                  "free|42\n");
}

TEST_F(LocalServerLibraryTest, TheLibrarysStatusAndRepliesArePolled) {
    auto hiscores = MakeHiscores();
    struct Case {
        const char* what;
        int status;
        const char* contents;
        int expected;
        std::string text;
    };
    // Status 0 means still running, 1 means done and 7 stands for a failure. Done with a null text
    // also counts as a failure, with the same message as a failed connection.
    const Case cases[] = {
        {"under way", 0, "", TQmHiscores::kPollRunning, ""},
        {"failed", 7, "", TQmHiscores::kPollFailed, "Unable to connect to server. Please try again later."},
        {"done", 1, "<hiscore><tables><table table=\"t\" name=\"Local\"/></tables></hiscore>", TQmHiscores::kPollDone,
         ""},
        {"done without a text", 1, nullptr, TQmHiscores::kPollFailed,
         "Unable to connect to server. Please try again later."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mSetReply(c.status, c.contents);
        hiscores->RequestCategories();
        // Emptied for each case, so a failure message compared below must have been written by
        // this Poll and not left from the case before.
        char buffer[128] = "";
        EXPECT_EQ(hiscores->Poll(buffer, sizeof buffer, nullptr), c.expected);
        if (c.expected == TQmHiscores::kPollFailed) {
            EXPECT_EQ(std::string(buffer), c.text);
        }
    }
    mSetReply(1, "<hiscore><tables><table table=\"t\" name=\"Local\"/></tables></hiscore>");
    // Loads one category, t, which the score request below needs for its index 0.
    hiscores->RequestCategories();
    ASSERT_EQ(hiscores->Poll(nullptr, 0, nullptr), TQmHiscores::kPollDone);
    ASSERT_EQ(hiscores->GetCategoryCount(), 1);
    // The library reports success here, but a reply holding only an empty root element is no valid
    // answer to a score request, so Poll must still fail.
    mSetReply(1, "<hiscore/>");
    hiscores->RequestScores(0);
    char buffer[128];
    EXPECT_EQ(hiscores->Poll(buffer, sizeof buffer, nullptr), TQmHiscores::kPollFailed);
    EXPECT_NE(Calls().find("scores|42|Tessa Vale|classic|t|(null)"), std::string::npos);
}

// A library without one of the needed functions is dropped as a whole, and requests go over the
// network as if it were absent. The loopback server plays that network and offers one table, so a
// category count of 1 and a single connection prove the detour.
TEST_F(LocalServerLibraryTest, ALibraryLackingAFunctionIsNotUsed) {
    test::LoopbackServer server([](const test::LoopbackRequest&) {
        test::LoopbackReply reply;
        reply.body = "<hiscore><tables><table table=\"n\" name=\"Net\"/></tables></hiscore>";
        return reply;
    });
    hiscoretest::WriteBytes(root / "hiscoreserver.txt", server.Url("/go/hiscore"));
    // Replaces the override made in SetUp, and has to happen before the client is created.
    TLocalServerLibrary::SetPathOverride(TString(INCOMPLETE_LOCAL_SERVER));
    auto hiscores = MakeHiscores();
    EXPECT_TRUE(LogHas("HiScores: the local server library lacks HiscoreServer_GetContents and is not used"));
    hiscores->RequestCategories();
    EXPECT_TRUE(Eventually([&] { return hiscores->Poll(nullptr, 0, nullptr) != TQmHiscores::kPollRunning; }));
    EXPECT_EQ(hiscores->GetCategoryCount(), 1);
    EXPECT_EQ(server.ConnectionCount(), 1);
}

TEST_F(LocalServerLibraryTest, NoLibraryBesideTheProgramMeansTheNetwork) {
    TLocalServerLibrary::SetPathOverride(TString());
    std::string executable = os::GetExecutablePath();
    // Adding 1 to rfind keeps the slash, so /a/b/run yields /a/b/ as the folder. Without any
    // slash, npos + 1 wraps to 0 and the expected path is the bare file name.
    EXPECT_EQ(std::string(TLocalServerLibrary::LibraryPath().CStr()),
              executable.substr(0, executable.rfind('/') + 1) + "dozerezod_orov.so");
    auto hiscores = MakeHiscores();
    EXPECT_EQ(Calls(), "");
}

}  // namespace
