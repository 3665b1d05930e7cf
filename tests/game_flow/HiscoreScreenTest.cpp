// The hiscore screens against a real HTTP server on the loopback address: the local table,
// the server's categories and scores, a submission with and without an account, and the
// errors the screens show.

#include "GameFlowSupport.h"

#include <fstream>
#include <mutex>

#include "LoopbackServer.h"
#include "support/GoldenImage.h"
#include "hiscore/TQmHiscores.h"
#include "screens/THiscore.h"
#include "state/TGameState.h"
#include "ui/TButton.h"

namespace gameflow {
namespace {

using test::LoopbackReply;
using test::LoopbackRequest;

// Drives the hiscore screens of the running game against a loopback HTTP server that answers with
// canned XML. The fixture starts the server and writes its address into the program folder before
// a test runs. Each test then queues clicks, waits and checks, and nothing happens until Run plays
// them. Lambdas queued with Do note what the screen shows in locals of the test, which are
// compared after Run returns. The server's handler also records each query, so a test can check
// what the game asked for.
constexpr const char* kTables =
    "<hiscore><tables><table table=\"all\" name=\"All time\"/><table table=\"week\" name=\"This week\"/></tables>"
    "</hiscore>";

// 23 rows; the player's own (Robin, submitted under the account "robin") is the 7th.
std::string Scores() {
    // Scores fall by 100 a row, so the rows are already in rank order: row 1 has 9900, row 7 has
    // 9300, row 23 has 7700. Odd rows are marked anonymous and even ones are not, which puts both
    // kinds near the top of the table.
    std::string body = "<hiscore><scores>";
    for (int i = 1; i <= 23; ++i) {
        const std::string name = i == 7 ? "robin" : "P" + std::to_string(i);
        body += "<score name=\"" + name + "\" score=\"" + std::to_string(10000 - 100 * i) + "\" rank=\"" +
                std::to_string(i) + "\" anonymous=\"" + (i % 2 ? "true" : "false") + "\" guid=\"g" + std::to_string(i) +
                "\"/>";
    }
    return body + "</scores></hiscore>";
}

class HiscoreScreen : public TGameFlowTest {
protected:
    void SetUp() override {
        TGameFlowTest::SetUp();
        // The handler runs while the game is playing and shares mQueries with the test, so it
        // holds mMutex for the whole reply. A query that asks for neither tables nor a submission
        // gets the 23 rows.
        mServer = std::make_unique<test::LoopbackServer>([this](const LoopbackRequest& request) {
            std::lock_guard<std::mutex> lock(mMutex);
            mQueries.push_back(request.Query());
            LoopbackReply reply;
            if (mFail) {
                // The status stays 200, so the failure is told only by the message in the body,
                // which replaces the tables, scores or rank the screen asked for.
                reply.status = 200;
                reply.body = "<hiscore><message>Server closed for repairs</message></hiscore>";
            } else if (request.Query().find("action=tables") != std::string::npos) {
                reply.body = kTables;
            } else if (request.Query().find("action=submit") != std::string::npos) {
                reply.body = "<hiscore><score rank=\"7\"/></hiscore>";
            } else {
                reply.body = Scores();
            }
            return reply;
        });
        // A fatal failure here makes the test framework skip the test body, so no steps are played
        // without a server.
        ASSERT_TRUE(mServer->IsListening());
        std::ofstream(ProgramFolder() / "hiscoreserver.txt", std::ios::trunc) << mServer->Url("/go/hiscore") << "\n";
    }
    void TearDown() override {
        // The handler uses mMutex, mQueries and mFail, which are declared after mServer and so
        // would be destroyed before it. Ending the server here keeps a late request from reaching
        // dead members.
        mServer.reset();
        TGameFlowTest::TearDown();
    }
    // A player with one local score, on the hiscore screen.
    void OpenHiscores() {
        WaitUntil("the player screen", [this] { return Find("newname") != nullptr; });
        Type("Robin");
        Click(224, 452);
        WaitUntil("the menu", [this] { return Find("newgame") != nullptr; });
        // The score is added in a step because the game state is looked up while the game runs. It
        // must come before the click that opens the screen, whose first row the tests read.
        Do([] { GetGameState()->GetHiscores().AddLocalScore(4321, false, nullptr, nullptr); });
        Click(400, 389);
        WaitUntil("the hiscores", [this] { return Hiscore() != nullptr; });
    }
    THiscore* Hiscore() const { return FindHiscore(); }
    // Finds the screen by way of its "leftpanel" child: the panel's parent is cast to THiscore.
    // Null while no such panel is up or its parent is of another type.
    THiscore* FindHiscore() const {
        TWindow* panel = Find("leftpanel");
        return panel ? WindowCast<THiscore>(panel->GetParent()) : nullptr;
    }
    // -1 stands for no hiscore screen, so WaitForState keeps waiting until the screen is there.
    // The tests wait for 0 with the local scores, 4 with the server's table and 5 with an error.
    int State() const { return FindHiscore() ? FindHiscore()->GetState() : -1; }
    void WaitForState(int state) {
        WaitUntil(
            "hiscore state " + std::to_string(state), [this, state] { return State() == state; }, 20000);
    }
    // A missing button also reads as off.
    bool GetButtonOn(const std::string& name) const {
        TButton* button = FindAs<TButton>(name);
        return button && button->IsOn();
    }
    // Returns a copy made under the lock, so the caller can walk it while the server may still add
    // to the original.
    std::vector<std::string> Queries() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mQueries;
    }

    std::unique_ptr<test::LoopbackServer> mServer;
    std::mutex mMutex;
    std::vector<std::string> mQueries;
    bool mFail = false;
};

TEST_F(HiscoreScreen, TheServerTableScrollsAndWrapsItsCategories) {
    std::vector<std::string> seen;
    OpenHiscores();
    Do([&] { seen.push_back(TextOf("name1") + " " + TextOf("score1") + (IsShown("eligible") ? " eligible" : "")); });
    Click(590, 377);  // View online
    WaitForState(4);
    Do([&] {
        seen.push_back(TextOf("category") + " " + TextOf("1") + TextOf("name1") +
                       (IsShown("scrolldown") ? " more" : ""));
        seen.push_back(IsShown("p1_2") ? "marker on a named row" : "no marker");
    });
    // The first click moves the top row from 1 to 11. The second stops at 19 instead of 21, and
    // the scroll button is then hidden, which the note records as "end".
    Click(714, 285);  // scroll down
    Do([&] { seen.push_back(TextOf("1") + TextOf("name1")); });
    Click(714, 285);
    Do([&] { seen.push_back(TextOf("1") + TextOf("name1") + (IsShown("scrolldown") ? " more" : " end")); });
    Click(715, 165);  // next category
    WaitForState(4);
    Do([&] { seen.push_back(TextOf("category")); });
    // kTables has two categories, so a second step forward from "This week" must wrap to "All
    // time".
    Click(715, 165);
    WaitForState(4);
    Do([&] { seen.push_back(TextOf("category")); });
    Capture("server");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"Robin 4321 eligible", "All time 1.P1 more", "marker on a named row",
                                              "11.P11", "19.P19 end", "This week", "All time"}));
    // The server is told which game asks: the program's own name.
    ASSERT_FALSE(Queries().empty());
    EXPECT_NE(Queries().front().find("game=Tessavale"), std::string::npos) << Queries().front();
    // Checked first because operator[] on the map would quietly insert an empty frame if the
    // capture had never happened.
    ASSERT_EQ(mCaptured.count("server"), 1u);
    const TFrame& frame = mCaptured["server"];
    ExpectGoldenImage("screen_hiscores_server", frame.pixels, frame.width, frame.height);
}

TEST_F(HiscoreScreen, ASubmissionWithoutAnAccountShowsTheFreshTable) {
    std::vector<std::string> seen;
    OpenHiscores();
    Click(590, 311);  // Submit
    WaitUntil("the submission", [this] { return Find("nameedit") != nullptr; });
    Do([&] { seen.push_back(TextOf("nameedit") + " / " + TextOf("eligiblescore")); });
    Capture("submit");
    Click(300, 425);  // Send
    WaitForState(4);
    Do([&] { seen.push_back(IsShown("congratulations") ? "congratulations" : "no congratulations"); });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"Robin / Your score: 4321", "congratulations"}));
    ASSERT_EQ(mCaptured.count("submit"), 1u);
    const TFrame& frame = mCaptured["submit"];
    ExpectGoldenImage("screen_hiscores_submit", frame.pixels, frame.width, frame.height);
    // The congratulations alone do not show what was sent, so the recorded queries are searched
    // for the submission itself.
    bool submitted = false;
    for (const std::string& query : Queries())
        if (query.find("action=submit") != std::string::npos) submitted = true;
    EXPECT_TRUE(submitted);
}

TEST_F(HiscoreScreen, ARememberedAccountFillsTheFormAndItsPasswordStaysOutOfTheLog) {
    std::vector<std::string> seen;
    OpenHiscores();
    Click(590, 311);  // Submit
    WaitUntil("the submission", [this] { return Find("accountedit") != nullptr; });
    Click(450, 289);  // the account field
    Type("robin");
    Click(450, 331);  // the password field
    // The apostrophe tests that the password comes back whole after being remembered, as the
    // refilled form must show it unchanged.
    Type("s3cr'et");
    Click(198, 374);  // Remember my account
    Click(300, 425);  // Send
    WaitForState(4);
    // A new score gives the second form something to offer. As 5000 differs from 4321, the form's
    // text shows which of the two was picked.
    Do([] { GetGameState()->GetHiscores().AddLocalScore(5000, false, nullptr, nullptr); });
    Click(590, 285);  // Local scores
    WaitForState(0);
    Click(590, 311);  // Submit again
    WaitUntil("the submission", [this] { return Find("accountedit") != nullptr; });
    Do([&] {
        seen.push_back(TextOf("accountedit") + " / " + TextOf("passedit") + " / " + TextOf("eligiblescore"));
        seen.push_back(GetButtonOn("remember") ? "remembered" : "not remembered");
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"robin / s3cr'et / Your score: 5000", "remembered"}));
    bool submitted = false;
    for (const std::string& query : Queries())
        if (query.find("action=submit") != std::string::npos) submitted = true;
    EXPECT_TRUE(submitted);
    // Only the part before the apostrophe is searched for, so a password logged with the quote
    // escaped or cut off there would be found too.
    EXPECT_EQ(LogText().find("s3cr"), std::string::npos);
}

TEST_F(HiscoreScreen, AFailedRequestShowsTheServersWords) {
    std::vector<std::string> seen;
    // Set before Run, so the very first request already gets the error reply.
    mFail = true;
    OpenHiscores();
    Click(590, 377);  // View online
    WaitForState(5);
    Do([&] { seen.push_back(TextOf("error")); });
    Click(590, 285);  // Local scores again: the error goes
    // Expects state 0 and a hidden error text straight after the click, with no wait in between.
    Do([&] { seen.push_back(std::to_string(State()) + (IsShown("error") ? " error" : " clear")); });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"Server closed for repairs", "0 clear"}));
}

}  // namespace
}  // namespace gameflow
