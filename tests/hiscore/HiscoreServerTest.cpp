// TQmHiscores against a hiscore server of the test's own on 127.0.0.1: what each request
// sends and how every kind of reply is taken.

#include "HiscoreTestSupport.h"
#include "LoopbackServer.h"

#include "core/TCipher.h"
#include "hiscore/TQmHiscores.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

namespace {

using hiscoretest::Eventually;
using hiscoretest::QueryPairs;
using hiscoretest::WriteBytes;
using test::LoopbackReply;
using test::LoopbackRequest;
using test::LoopbackServer;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// The client's general failure text. It is expected where the reply gives the player no better
// reason, as with a refused connection, a protocol error or a body that is not a hiscore document.
constexpr const char* kConnectText = "Unable to connect to server. Please try again later.";

// The first name carries escaped markup to test two steps at once. The XML reader turns it into
// "Today <b>", and the client then puts a backslash before the '<', so "Today \<b>" comes out.
const char* kTwoTables =
    "<?xml version=\"1.0\"?>\n<hiscore><tables>"
    "<table table=\"daily\" name=\"Today &lt;b&gt;\"/><table table=\"all\" name=\"All time\"/>"
    "</tables></hiscore>";

// Each row tests something else. The first is anonymous and has the highest score, the second is
// marked as the account's own, and the third has no data or guid, a score too large for an int and
// a negative rank.
const char* kThreeScores =
    "<hiscore><scores>"
    "<score name=\"Top\" data=\"d1\" guid=\"g1\" anonymous=\"true\" score=\"900\" rank=\"1\"/>"
    "<score name=\"Ann\" data=\"mine\" guid=\"g2\" anonymous=\"false\" score=\"800\" rank=\"2\" account=\"true\"/>"
    "<score name=\"&lt;i&gt;x\" score=\"99999999999\" rank=\"-3\"/>"
    "</scores></hiscore>";

// Runs each test against a real HTTP exchange. A test scripts the answer with Reply, starts a
// request on the client, waits with PollToEnd, and then looks at the client's state and at the
// requests the server noted. The handler answers each request with whatever reply is set at that
// moment, so the reply must be set before the request starts.
class HiscoreServerTest : public hiscoretest::THiscoreTest {
protected:
    void SetUp() override {
        THiscoreTest::SetUp();
        // The request is noted before the reply is handed over, so once a poll has ended with a
        // server reply, Seen and LastQuery already include its request. The lambda uses members of
        // the fixture, so the server must not outlive them.
        mServer = std::make_unique<LoopbackServer>([this](const LoopbackRequest& request) {
            std::lock_guard<std::mutex> lock(mMutex);
            mSeen.push_back(request);
            return mReply;
        });
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its server.
        ASSERT_TRUE(mServer->IsListening());
        // The address is the first line, its line end and blanks trimmed.
        WriteBytes(root / "hiscoreserver.txt", "  " + mServer->Url("/go/hiscore") + " \r\nhttp://elsewhere/\n");
    }

    // The server goes first, before the base class waits for released requests and deletes the
    // folder.
    void TearDown() override {
        mServer.reset();
        THiscoreTest::TearDown();
    }

    // Sets the answer for all later requests until the next call. It starts from a fresh
    // LoopbackReply, so a stall set by an earlier reply does not carry over. Any status but 200
    // gets the reason "Not Found".
    void Reply(const std::string& body, int status = 200) {
        std::lock_guard<std::mutex> lock(mMutex);
        mReply = LoopbackReply();
        mReply.status = status;
        mReply.reason = status == 200 ? "OK" : "Not Found";
        mReply.body = body;
    }
    void Reply(const LoopbackReply& reply) {
        std::lock_guard<std::mutex> lock(mMutex);
        mReply = reply;
    }

    // Hands out a copy made under the lock, so a test can walk through it while the handler may
    // still be adding requests.
    std::vector<LoopbackRequest> Seen() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mSeen;
    }
    // Gives the decoded pairs of the newest request in the order they were sent. The result is
    // empty when nothing has arrived, so a test that takes front() or back() must first know that
    // a request came in.
    Pairs LastQuery() {
        std::vector<LoopbackRequest> seen = Seen();
        return seen.empty() ? Pairs() : QueryPairs(seen.back().Query());
    }

    // What the last poll gave. The text is set only for a failed request and is otherwise empty.
    struct TPolled {
        int result = -1;
        std::string text;
        bool scoreReturned = false;
    };
    // Polls until the client reports something other than running, which is how a request's result
    // is collected. If that does not happen within the bound of Eventually, the expectation fails
    // and the result is still kPollRunning.
    TPolled PollToEnd(TQmHiscores& hiscores) {
        TPolled polled;
        char buffer[512] = "untouched";
        EXPECT_TRUE(Eventually([&] {
            polled.result = hiscores.Poll(buffer, sizeof buffer, &polled.scoreReturned);
            return polled.result != TQmHiscores::kPollRunning;
        }));
        // The buffer starts as "untouched" and is read only after a failure. Tests can therefore
        // compare the text with an empty string for a request that went well.
        if (polled.result == TQmHiscores::kPollFailed) polled.text = buffer;
        return polled;
    }

    // Categories asked for and received.
    void ReceiveCategories(TQmHiscores& hiscores) {
        // This replaces whatever reply was set before, so a test must set its own reply after
        // calling this helper, not before.
        Reply(kTwoTables);
        hiscores.RequestCategories();
        // A fatal assertion in a helper leaves only the helper. The calling test goes on and fails
        // at its own checks.
        ASSERT_EQ(PollToEnd(hiscores).result, TQmHiscores::kPollDone);
    }

    // Guards mSeen and mReply, which the server's handler and the test both use.
    std::mutex mMutex;
    std::vector<LoopbackRequest> mSeen;
    LoopbackReply mReply;
    // Declared last and so destroyed first, while the mutex, list and reply that its handler uses
    // still exist.
    std::unique_ptr<LoopbackServer> mServer;
};

TEST_F(HiscoreServerTest, CategoriesAreAskedForAndRead) {
    auto hiscores = MakeHiscores();
    EXPECT_EQ(hiscores->GetCategoryCount(), 0);
    ReceiveCategories(*hiscores);
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].method, "GET");
    // The whole target is compared, so the order of the parameters counts, and the space in the
    // game name must be sent as %20 and not as '+'.
    EXPECT_EQ(Seen()[0].target, "/go/hiscore?lang=en&ver=1.0&action=tables&game=Tessa%20Vale");
    EXPECT_EQ(Seen()[0].Header("User-Agent"), "dedud");

    ASSERT_EQ(hiscores->GetCategoryCount(), 2);
    char name[64];
    ASSERT_TRUE(hiscores->GetCategoryName(0, name, sizeof name));
    EXPECT_STREQ(name, "Today \\<b>");
    // The size includes the terminator, so 4 bytes hold three letters and "All time" is cut to
    // "All".
    ASSERT_TRUE(hiscores->GetCategoryName(1, name, 4));
    EXPECT_STREQ(name, "All");
    // With two categories the valid indexes are 0 and 1. One past the end, a negative index and a
    // null buffer are all refused.
    EXPECT_FALSE(hiscores->GetCategoryName(2, name, sizeof name));
    EXPECT_FALSE(hiscores->GetCategoryName(-1, name, sizeof name));
    EXPECT_FALSE(hiscores->GetCategoryName(0, nullptr, 10));

    // A reply without tables fails and leaves no categories.
    Reply("<hiscore/>");
    hiscores->RequestCategories();
    EXPECT_EQ(PollToEnd(*hiscores).result, TQmHiscores::kPollFailed);
    EXPECT_EQ(hiscores->GetCategoryCount(), 0);
}

TEST_F(HiscoreServerTest, ScoreRequestsNameTheTableOnlyForAKnownCategory) {
    auto hiscores = MakeHiscores();
    hiscores->SetString(TQmHiscores::kLanguage, "fr");
    Reply(kThreeScores);
    // No categories have been received yet, so index 0 names no known table and the query goes out
    // without a "table" pair.
    hiscores->RequestScores(0);
    ASSERT_EQ(PollToEnd(*hiscores).result, TQmHiscores::kPollDone);
    EXPECT_EQ(LastQuery(), (Pairs{{"lang", "fr"},
                                  {"ver", "1.0"},
                                  {"action", "get"},
                                  {"game", "Tessa Vale"},
                                  {"type", "classic"},
                                  {"numScores", "500"}}));

    ReceiveCategories(*hiscores);
    Reply(kThreeScores);
    // Index 1 is now known. The query carries the table attribute "all" and not the display name
    // "All time".
    hiscores->RequestScores(1);
    ASSERT_EQ(PollToEnd(*hiscores).result, TQmHiscores::kPollDone);
    EXPECT_EQ(LastQuery(), (Pairs{{"lang", "fr"},
                                  {"ver", "1.0"},
                                  {"action", "get"},
                                  {"game", "Tessa Vale"},
                                  {"type", "classic"},
                                  {"table", "all"},
                                  {"numScores", "500"}}));
    hiscores->RequestScores(-1);
    ASSERT_EQ(PollToEnd(*hiscores).result, TQmHiscores::kPollDone);
    // Six pairs are the seven of the request above without "table". Both -1 and 2, one past the
    // last of the two categories, ask without naming a table and are not refused.
    EXPECT_EQ(LastQuery().size(), 6u);
    hiscores->RequestScores(2);
    ASSERT_EQ(PollToEnd(*hiscores).result, TQmHiscores::kPollDone);
    EXPECT_EQ(LastQuery().size(), 6u);
}

TEST_F(HiscoreServerTest, AScoresReplyFillsTheServerList) {
    auto hiscores = MakeHiscores();
    Reply(kThreeScores);
    hiscores->RequestScores(-1);
    ASSERT_EQ(PollToEnd(*hiscores).result, TQmHiscores::kPollDone);
    ASSERT_EQ(hiscores->GetScoreCount(false), 3);
    struct Row {
        int rank;
        std::string name;
        bool anonymous;
        int score;
        std::string data;
    };
    // The third row shows how odd values are taken. The score 99999999999 is held at the largest
    // int, 2147483647, the rank -3 is kept as sent, and the missing anonymous and data attributes
    // read as false and empty.
    const Row expected[] = {
        {1, "Top", true, 900, "d1"},
        {2, "Ann", false, 800, "mine"},
        {-3, "\\<i>x", false, 2147483647, ""},
    };
    // Rows come out in the order of the reply, with the index starting at 0.
    for (int i = 0; i < 3; ++i) {
        Row row;
        char name[64], data[64];
        ASSERT_TRUE(
            hiscores->GetScore(false, i, &row.rank, name, sizeof name, &row.anonymous, &row.score, data, sizeof data));
        EXPECT_EQ(row.rank, expected[i].rank) << i;
        EXPECT_EQ(std::string(name), expected[i].name) << i;
        EXPECT_EQ(row.anonymous, expected[i].anonymous) << i;
        EXPECT_EQ(row.score, expected[i].score) << i;
        EXPECT_EQ(std::string(data), expected[i].data) << i;
    }
    int score = 0, rank = 0;
    char data[64];
    // The answer comes from the row marked account="true", with 800 points, and not from the
    // higher row with 900.
    ASSERT_TRUE(hiscores->GetPlayerBest(TQmHiscores::kServerBest, &score, &rank, data, sizeof data));
    EXPECT_EQ(score, 800);
    EXPECT_EQ(rank, 2);
    EXPECT_STREQ(data, "mine");
}

TEST_F(HiscoreServerTest, ThePlayersServerRowIsFoundByItsScoresGuid) {
    auto hiscores = MakeHiscores();
    hiscores->AddLocalScore(800, false, "", "");
    // The server row of the player carries the GUID of the local row it came from, which
    // the server echoes; here the test takes it from the submission.
    Reply("<hiscore/>");
    // The submission is made only to learn the GUID, which the client puts into the document it
    // sends.
    ASSERT_TRUE(hiscores->SubmitScore("", "", false));
    ASSERT_EQ(PollToEnd(*hiscores).result, TQmHiscores::kPollDone);
    TCipher cipher{TString(hiscoretest::kKey)};
    // The enciphered document is the last pair of the query, and the key is the one SetUp put into
    // the settings. CStr points into a temporary, which lives until the std::string has copied the
    // text.
    std::string document = cipher.DecryptString(TString(LastQuery().back().second.c_str())).CStr();
    std::smatch guid;
    ASSERT_TRUE(std::regex_search(document, guid, std::regex("guid=\"([0-9a-f]{32})\"")));

    // Both rows carry the player's name, and the first has the better score but a foreign GUID.
    // Only matching by GUID leads to rank 4; going by name or by score would give rank 1.
    Reply(
        "<hiscore><scores>"
        "<score name=\"Ann\" guid=\"other\" score=\"900\" rank=\"1\"/>"
        "<score name=\"Ann\" guid=\"" +
        guid[1].str() +
        "\" score=\"800\" rank=\"4\"/>"
        "</scores></hiscore>");
    hiscores->RequestScores(-1);
    ASSERT_EQ(PollToEnd(*hiscores).result, TQmHiscores::kPollDone);
    int score = 0, rank = 0;
    ASSERT_TRUE(hiscores->GetPlayerBest(TQmHiscores::kServerBest, &score, &rank, nullptr, 0));
    EXPECT_EQ(rank, 4);
    // The server list is unchanged, but the row's GUID belongs to a score of Ann's, so Bob has no
    // best in it.
    hiscores->SetString(TQmHiscores::kUserName, "Bob");
    EXPECT_FALSE(hiscores->GetPlayerBest(TQmHiscores::kServerBest, &score, &rank, nullptr, 0));
}

TEST_F(HiscoreServerTest, FailedScoreRequestsSayWhy) {
    const std::string kNoCategories = "Score request failed because no category information has been received yet";
    // One scripted reply with the text the player should see. A null logged means that the log is
    // not checked for that case.
    struct Case {
        const char* what;
        std::string body;
        int status;
        bool categoriesFirst;
        std::string expected;
        const char* logged;
    };
    // A message from the server is shown to the player with its markup escaped, except that a
    // complaint about the missing type becomes a text about the game mode. Protocol errors and
    // unreadable bodies give the general text, and the details go to the log. Without categories,
    // a reply with no scores and a 404 both give the text about missing category information.
    const Case cases[] = {
        {"message", "<hiscore><message>Server closed for repairs</message></hiscore>", 200, true,
         "Server closed for repairs", "HiScore User Message: Server closed for repairs"},
        {"message with markup", "<hiscore><message>&lt;b&gt;bold</message></hiscore>", 200, true, "\\<b>bold", nullptr},
        {"protocol error", "<hiscore><protocolError>bad ver</protocolError></hiscore>", 200, true, kConnectText,
         "HiScore Protocol Error: bad ver"},
        {"missing type", "<hiscore><message>Missing required parameter: type</message></hiscore>", 200, true,
         "Score request failed because game mode is not valid", nullptr},
        {"no scores element", "<hiscore/>", 200, true, kConnectText, "HiScores parsed incorrectly"},
        {"no scores before categories", "<hiscore/>", 200, false, kNoCategories, nullptr},
        {"not XML", "this is no document", 200, true, kConnectText, "HiScore XML parsing error!"},
        {"other root", "<scores><score name=\"x\"/></scores>", 200, true, kConnectText, "HiScore XML parsing error!"},
        {"not found", "<html><body>404</body></html>", 404, true, kConnectText, "HiScore XML parsing error!"},
        {"not found before categories", "<html>404</html>", 404, false, kNoCategories, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh client for each case, so categories received in one case do not count in the
        // next.
        auto hiscores = MakeHiscores();
        if (c.categoriesFirst) ReceiveCategories(*hiscores);
        Reply(c.body, c.status);
        hiscores->RequestScores(0);
        TPolled polled = PollToEnd(*hiscores);
        EXPECT_EQ(polled.result, TQmHiscores::kPollFailed);
        EXPECT_EQ(polled.text, c.expected);
        EXPECT_EQ(hiscores->GetScoreCount(false), 0);
        if (c.logged) {
            EXPECT_TRUE(LogHas(c.logged));
        }
    }
}

TEST_F(HiscoreServerTest, TheConfigurationFileFixesLanguageAndDefaultError) {
    // The file has to be there before the client is made. The language it sets wins over the later
    // SetString, so the query starts with lang=de although "fr" was asked for.
    WriteBytes(root / "hiscore.xml",
               "<hiscore><language>de</language><defaulterror>Kein Server</defaulterror></hiscore>");
    auto hiscores = MakeHiscores();
    hiscores->SetString(TQmHiscores::kLanguage, "fr");
    ReceiveCategories(*hiscores);
    EXPECT_EQ(LastQuery().front(), (std::pair<std::string, std::string>("lang", "de")));
    Reply("<hiscore/>");
    // The categories were received above, so the failure takes the default text, which the file
    // has replaced. Without them the text about missing category information would be expected.
    hiscores->RequestScores(0);
    EXPECT_EQ(PollToEnd(*hiscores).text, "Kein Server");
}

TEST_F(HiscoreServerTest, ASubmissionSendsTheEncipheredScoreDocument) {
    auto hiscores = MakeHiscores();
    hiscores->AddLocalScore(300, false, "lines=3", "<extra v=\"1\"/>");
    // A second, lower score that must not be sent: the document below carries the 300.
    hiscores->AddLocalScore(100, false, "", "");
    Reply("<hiscore><score rank=\"3\"/></hiscore>");
    ASSERT_TRUE(hiscores->SubmitScore("acct", "pw & more", false));
    ASSERT_EQ(PollToEnd(*hiscores).result, TQmHiscores::kPollDone);

    Pairs query = LastQuery();
    // A submission puts "game" before "action", unlike the other requests, and the score document
    // comes last.
    ASSERT_EQ(query.size(), 5u);
    EXPECT_EQ(query[0], (std::pair<std::string, std::string>("lang", "en")));
    EXPECT_EQ(query[1], (std::pair<std::string, std::string>("ver", "1.0")));
    EXPECT_EQ(query[2], (std::pair<std::string, std::string>("game", "Tessa Vale")));
    EXPECT_EQ(query[3], (std::pair<std::string, std::string>("action", "submit")));
    ASSERT_EQ(query[4].first, "score");

    TCipher cipher{TString(hiscoretest::kKey)};
    std::string document = cipher.DecryptString(TString(query[4].second.c_str())).CStr();
    std::smatch guid;
    ASSERT_TRUE(std::regex_search(document, guid, std::regex("guid=\"([0-9a-f]{32})\"")));
    // The document is compared byte for byte. The name is the account "acct" and not the player
    // "Ann", and ver is the game's own version 1.2 while the query's ver is 1.0. Game data and
    // password are attributes, so "&" is sent as "&amp;", but the server data goes into the
    // element unescaped as markup.
    EXPECT_EQ(document,
              "<?xml version=\"1.0\"?>\n"
              "<score\n"
              "    guid=\"" +
                  guid[1].str() +
                  "\"\n"
                  "    name=\"acct\"\n"
                  "    password=\"pw &amp; more\"\n"
                  "    type=\"classic\"\n"
                  "    game=\"Tessa Vale\"\n"
                  "    score=\"300\"\n"
                  "    data=\"lines=3\"\n"
                  "    ver=\"1.2\">\n"
                  "<extra v=\"1\"/></score>\n");

    // A later scores request names the account the score went with.
    Reply(kThreeScores);
    hiscores->RequestScores(-1);
    ASSERT_EQ(PollToEnd(*hiscores).result, TQmHiscores::kPollDone);
    // The account was given with the submission, not with this request, so the client has to
    // remember it. It is added as the last pair.
    EXPECT_EQ(LastQuery().back(), (std::pair<std::string, std::string>("username", "acct")));
}

// The whole score document rides in the query, so long game data and server data make a URL
// of tens of KB; it must reach the server whole instead of failing as a connection error.
TEST_F(HiscoreServerTest, LongGameAndServerDataAreSubmittedWhole) {
    auto hiscores = MakeHiscores();
    const std::string gameData(30000, 'g');
    // Together with the game data this makes more than 50,000 bytes before enciphering. Carried as
    // text in the URL, they pass the 65,536 bytes checked below.
    const std::string serverData = "<extra v=\"" + std::string(20000, 's') + "\"/>";
    hiscores->AddLocalScore(700, false, gameData.c_str(), serverData.c_str());
    Reply("<hiscore><score rank=\"1\"/></hiscore>");
    ASSERT_TRUE(hiscores->SubmitScore("acct", "pw", false));
    ASSERT_EQ(PollToEnd(*hiscores).result, TQmHiscores::kPollDone);
    // Exactly one request means that the document was neither split nor sent twice.
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_GT(Seen().back().target.size(), 64u * 1024);
    TCipher cipher{TString(hiscoretest::kKey)};
    const std::string document = cipher.DecryptString(TString(LastQuery().back().second.c_str())).CStr();
    // Both texts are searched for in full, so a cut anywhere in them fails the test.
    EXPECT_NE(document.find("data=\"" + gameData + "\""), std::string::npos);
    EXPECT_NE(document.find(serverData), std::string::npos);
}

TEST_F(HiscoreServerTest, AnAnonymousSubmissionSendsNoAccount) {
    auto hiscores = MakeHiscores();
    hiscores->AddLocalScore(10, false, "", "");
    Reply("<hiscore/>");
    // An empty password makes the submission anonymous. The name is still sent, but there is no
    // password attribute, and the empty game data leaves out the data attribute as well.
    ASSERT_TRUE(hiscores->SubmitScore("Ann", "", false));
    ASSERT_EQ(PollToEnd(*hiscores).result, TQmHiscores::kPollDone);
    TCipher cipher{TString(hiscoretest::kKey)};
    std::string document = cipher.DecryptString(TString(LastQuery().back().second.c_str())).CStr();
    EXPECT_NE(document.find("name=\"Ann\""), std::string::npos);
    EXPECT_EQ(document.find("password"), std::string::npos);
    EXPECT_EQ(document.find("data="), std::string::npos);
    hiscores->RequestScores(-1);
    PollToEnd(*hiscores);
    // An anonymous submission leaves no account behind, so the next scores request must not name
    // one.
    for (const auto& pair : LastQuery()) EXPECT_NE(pair.first, "username");
}

TEST_F(HiscoreServerTest, SubmissionRepliesDecideWhatCountsAsSent) {
    // The flags separate three outcomes: how the request ended, whether the reply brought a score
    // back, and whether the client now counts the player's scores as sent.
    struct Case {
        const char* what;
        std::string body;
        int result;
        bool scoreReturned;
        bool submitted;
        std::string text;
    };
    // An empty hiscore element still counts as sent, though no score came back. The reply with
    // medals ends well, but neither reports a returned score nor marks the rows, even though it
    // holds a score element. A message or an unreadable body leaves the rows unsent, so they can
    // be submitted again.
    const Case cases[] = {
        {"qualified", "<hiscore><score rank=\"2\"/></hiscore>", TQmHiscores::kPollDone, true, true, ""},
        {"not qualified", "<hiscore/>", TQmHiscores::kPollDone, false, true, ""},
        {"medals", "<hiscore><medals/><score/></hiscore>", TQmHiscores::kPollDone, false, false, ""},
        {"message", "<hiscore><message>Too late</message></hiscore>", TQmHiscores::kPollFailed, false, false,
         "Too late"},
        {"not XML", "oops", TQmHiscores::kPollFailed, false, false, kConnectText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case may have left rows in the file, marked or not. Without removing it,
        // they would load here and change the last check.
        std::filesystem::remove(UserFile("hiscore.dat"));
        auto hiscores = MakeHiscores();
        hiscores->AddLocalScore(50, false, "", "");
        // The second row shows whether the mark reaches all of the player's rows: if only the 50
        // were marked, the 20 would still be found as the local best.
        hiscores->AddLocalScore(20, false, "", "");
        Reply(c.body);
        ASSERT_TRUE(hiscores->SubmitScore("", "", false));
        TPolled polled = PollToEnd(*hiscores);
        EXPECT_EQ(polled.result, c.result);
        EXPECT_EQ(polled.scoreReturned, c.scoreReturned);
        EXPECT_EQ(polled.text, c.text);
        // Every row of the player is marked, and the mark is in the file.
        EXPECT_EQ(MakeHiscores()->GetPlayerBest(TQmHiscores::kLocalBest, nullptr, nullptr, nullptr, 0), !c.submitted);
    }
}

TEST_F(HiscoreServerTest, AnInvalidLoginForgetsTheStoredAccount) {
    auto hiscores = MakeHiscores();
    hiscores->AddLocalScore(50, false, "", "");
    Reply("<hiscore><message>hiscore.error.invalidUsernameOrPassword</message></hiscore>");
    ASSERT_TRUE(hiscores->SubmitScore("acct", "wrong", true));
    // The account is stored when the submission starts, before the reply is taken by a poll.
    EXPECT_TRUE(hiscores->GetStoredAccount(nullptr, nullptr));
    TPolled polled = PollToEnd(*hiscores);
    EXPECT_EQ(polled.result, TQmHiscores::kPollFailed);
    EXPECT_EQ(polled.text, "hiscore.error.invalidUsernameOrPassword");
    // The refusal arrives with this reply, and taking it drops the account again. The next line
    // makes sure that it is gone from the file too.
    EXPECT_FALSE(hiscores->GetStoredAccount(nullptr, nullptr));
    EXPECT_FALSE(MakeHiscores()->GetStoredAccount(nullptr, nullptr));
}

TEST_F(HiscoreServerTest, NoEligibleScoreSendsNothingAndSaysSo) {
    auto hiscores = MakeHiscores();
    ReceiveCategories(*hiscores);
    // The categories request has already been counted, so the checks below compare with this
    // number and not with zero.
    size_t sent = Seen().size();
    EXPECT_FALSE(hiscores->SubmitScore("acct", "pw", true));
    // Not the categories reply still held from before.
    TPolled polled = PollToEnd(*hiscores);
    EXPECT_EQ(polled.result, TQmHiscores::kPollFailed);
    EXPECT_EQ(polled.text, "There is no new score to submit.");
    EXPECT_EQ(Seen().size(), sent);
    // The player asked to be remembered, but a submission that never starts must not store the
    // account.
    EXPECT_FALSE(hiscores->GetStoredAccount(nullptr, nullptr));

    // A score already sent is no longer eligible either.
    hiscores->AddLocalScore(5, false, "", "");
    Reply("<hiscore/>");
    // The empty hiscore reply counts as sent, so the only row is marked and the next attempt finds
    // nothing. One request in total is added to the count.
    ASSERT_TRUE(hiscores->SubmitScore("", "", false));
    ASSERT_EQ(PollToEnd(*hiscores).result, TQmHiscores::kPollDone);
    EXPECT_FALSE(hiscores->SubmitScore("", "", false));
    EXPECT_EQ(Seen().size(), sent + 1);
}

TEST_F(HiscoreServerTest, ThePasswordAndTheQueryNeverReachTheLog) {
    auto hiscores = MakeHiscores();
    hiscores->AddLocalScore(50, false, "", "");
    Reply("<hiscore><message>hiscore.error.invalidUsernameOrPassword</message></hiscore>");
    // The password is an unusual word, so finding it in the log could not be chance. The refused
    // login also takes the path on which a server message is handled.
    ASSERT_TRUE(hiscores->SubmitScore("acct", "Zebra42Secret", true));
    PollToEnd(*hiscores);
    std::string score = LastQuery().back().second;
    // An empty string is found in any text, so the search below would fail for the wrong reason if
    // nothing had been sent.
    ASSERT_FALSE(score.empty());
    std::string log = LogText();
    EXPECT_EQ(log.find("Zebra42Secret"), std::string::npos);
    // The first 16 characters are enough to show up the enciphered document even if the log held
    // only a part of it.
    EXPECT_EQ(log.find(score.substr(0, 16)), std::string::npos);
    // Each kind of request carries "action=" in its query, so this finds a logged address even
    // where the score itself was left out.
    EXPECT_EQ(log.find("action="), std::string::npos);
}

TEST_F(HiscoreServerTest, AStalledReplyKeepsThePollRunning) {
    LoopbackReply stalled;
    stalled.body = kTwoTables;
    stalled.stallBeforeHeaders = true;
    Reply(stalled);
    auto hiscores = MakeHiscores();
    hiscores->RequestCategories();
    // Once the server has noted the request, its answer is being held back, so the poll below has
    // to find the request still running.
    ASSERT_TRUE(Eventually([&] { return !Seen().empty(); }));
    char buffer[64];
    EXPECT_EQ(hiscores->Poll(buffer, sizeof buffer, nullptr), TQmHiscores::kPollRunning);
    // Lets the held reply go. The same request then ends normally with both categories, so the
    // earlier poll did not disturb it.
    mServer->ReleaseStalls();
    EXPECT_EQ(PollToEnd(*hiscores).result, TQmHiscores::kPollDone);
    EXPECT_EQ(hiscores->GetCategoryCount(), 2);
}

TEST_F(HiscoreServerTest, ARefusedConnectionFailsWithTheConnectText) {
    // The address file still names the old port, so the client tries to connect there and is
    // turned away.
    mServer.reset();  // nothing listens on its port now
    auto hiscores = MakeHiscores();
    hiscores->RequestCategories();
    TPolled polled = PollToEnd(*hiscores);
    EXPECT_EQ(polled.result, TQmHiscores::kPollFailed);
    EXPECT_EQ(polled.text, kConnectText);
}

TEST_F(HiscoreServerTest, LargeReplies) {
    std::string rows;
    // Builds as many rows as the client asks for with numScores. Scores run from 100000 down to
    // 99501 and ranks from 1 to 500, and the data alone comes to 50,000 bytes.
    for (int i = 0; i < 500; ++i)
        rows += "<score name=\"player" + std::to_string(i) + "\" score=\"" + std::to_string(100000 - i) + "\" rank=\"" +
                std::to_string(i + 1) + "\" data=\"" + std::string(100, 'd') + "\"/>";
    auto hiscores = MakeHiscores();
    Reply("<hiscore><scores>" + rows + "</scores></hiscore>");
    hiscores->RequestScores(-1);
    ASSERT_EQ(PollToEnd(*hiscores).result, TQmHiscores::kPollDone);
    EXPECT_EQ(hiscores->GetScoreCount(false), 500);

    // Beyond what any reply may take: the request fails instead of filling memory.
    Reply("<hiscore><scores>" + std::string(9u << 20, ' ') + "</scores></hiscore>");
    // The body holds 9 MiB of blanks, 9,437,184 bytes, inside an otherwise well-formed document,
    // so only its size can make it fail.
    hiscores->RequestScores(-1);
    TPolled polled = PollToEnd(*hiscores);
    EXPECT_EQ(polled.result, TQmHiscores::kPollFailed);
    EXPECT_EQ(polled.text, kConnectText);
    // The rows of the last good reply are still there. A failed scores request does not empty the
    // list, unlike a failed categories request, which leaves no categories.
    EXPECT_EQ(hiscores->GetScoreCount(false), 500);
}

TEST_F(HiscoreServerTest, PollingWithoutARequestFails) {
    auto hiscores = MakeHiscores();
    char buffer[16];
    EXPECT_EQ(hiscores->Poll(buffer, sizeof buffer, nullptr), TQmHiscores::kPollFailed);
    // The 16 bytes include the terminator, so the general text is cut to its first 15 characters.
    EXPECT_STREQ(buffer, "Unable to conne");
    // A caller that wants only the result may pass no buffer at all.
    EXPECT_EQ(hiscores->Poll(nullptr, 0, nullptr), TQmHiscores::kPollFailed);
}

}  // namespace
