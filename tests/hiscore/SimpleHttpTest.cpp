// The HTTP client against servers of the test's own: replies of every shape, files, limits,
// and requests dropped by their owner while the worker is still busy.

#include "HiscoreTestSupport.h"
#include "LoopbackServer.h"

#include "hiscore/HttpRoot.h"
#include "hiscore/THttpRequest.h"
#include "hiscore/TSimpleHttp.h"
#include "os/http/Http.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

namespace {

using hiscoretest::Eventually;
using test::LoopbackReply;
using test::LoopbackRequest;
using test::LoopbackServer;

// Gives each test a recording handler for its loopback server, a bounded wait for a request to
// end, and a count of live requests to detect workers that outlast their owner. The handler runs
// while the test body does, so mSeen is touched only under mMutex.
class SimpleHttpTest : public hiscoretest::THiscoreTest {
protected:
    // Every request the server saw, in order.
    LoopbackServer::Handler Recording(LoopbackReply reply) {
        // The reply is captured by value, so callers may pass a temporary. The fixture is captured
        // by pointer, which holds because the servers are locals of the test bodies and are gone
        // before it.
        return [this, reply](const LoopbackRequest& request) {
            std::lock_guard<std::mutex> lock(mMutex);
            mSeen.push_back(request);
            return reply;
        };
    }
    std::vector<LoopbackRequest> Seen() {
        // Returns a copy made under the lock, so the caller can look through it while the server
        // goes on recording.
        std::lock_guard<std::mutex> lock(mMutex);
        return mSeen;
    }

    static int Finish(TSimpleHttp& http) {
        // If the wait gives up, the test is marked failed but continues, and the caller receives
        // kRunning, which then fails its own comparison too.
        EXPECT_TRUE(Eventually([&] { return http.GetStatus() != THttpRequest::kRunning; }));
        return http.GetStatus();
    }

    // Each test counts the requests from where it starts.
    void SetUp() override {
        THiscoreTest::SetUp();
        // The count is static and may include requests left by earlier tests, so later checks
        // compare with this starting value and not with zero.
        mLiveAtStart = THttpRequest::LiveCount();
    }
    bool AllWorkersEnded() {
        // Waits for requests whose owner has let go of them, so the clients must be destroyed or
        // cleared first. The comparison is <= and not == because a worker from an earlier test may
        // end in the meantime and bring the count below the start.
        TSimpleHttp::WaitForReleasedRequests();
        return THttpRequest::LiveCount() <= mLiveAtStart;
    }

    std::mutex mMutex;
    std::vector<LoopbackRequest> mSeen;
    int mLiveAtStart = 0;
};

LoopbackReply Body(int status, std::string body) {
    LoopbackReply reply;
    reply.status = status;
    // Any status but 200 gets the reason Not Found, which suits the 404 used here; another status
    // would need its own text.
    reply.reason = status == 200 ? "OK" : "Not Found";
    reply.body = std::move(body);
    return reply;
}

TEST_F(SimpleHttpTest, NothingStartedIsAFailureWithoutData) {
    TSimpleHttp http;
    EXPECT_EQ(http.GetStatus(), THttpRequest::kFailed);
    EXPECT_EQ(http.GetData(), nullptr);
    // Setting an address starts nothing: the status stays kFailed until Start is called, and port
    // 1 is never contacted.
    http.SetUrl("http://127.0.0.1:1/", false);
    EXPECT_EQ(http.GetStatus(), THttpRequest::kFailed);
}

TEST_F(SimpleHttpTest, RepliesAreReadWholeWhateverTheirStatus) {
    struct Case {
        const char* what;
        int status;
        std::string body;
        LoopbackReply::Framing framing;
    };
    // Without an output file, a 404 page counts as a complete reply and its body can be read. The
    // last two cases carry no announced length, so the end must be found from the final chunk or
    // from the connection closing.
    const Case cases[] = {
        {"empty body", 200, "", LoopbackReply::Framing::kLength},
        {"plain text", 200, "<hiscore/>", LoopbackReply::Framing::kLength},
        {"not found page", 404, "<html>missing</html>", LoopbackReply::Framing::kLength},
        {"chunked", 200, std::string(70000, 'c'), LoopbackReply::Framing::kChunked},
        {"ended by close", 200, std::string(40000, 'z'), LoopbackReply::Framing::kClose},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackReply reply = Body(c.status, c.body);
        reply.framing = c.framing;
        LoopbackServer server(Recording(reply));
        ASSERT_TRUE(server.IsListening());
        TSimpleHttp http;
        http.SetUrl(server.Url("/page").c_str(), false);
        http.Start(0);
        ASSERT_EQ(Finish(http), THttpRequest::kComplete);
        // An empty body still gives a non-null, empty string; null is what a request without data
        // returns.
        ASSERT_NE(http.GetData(), nullptr);
        EXPECT_EQ(std::string(http.GetData()), c.body);
    }
}

TEST_F(SimpleHttpTest, GetParametersGoToTheQueryEscaped) {
    LoopbackServer server(Recording(Body(200, "ok")));
    struct Case {
        std::string address;
        std::string expectedTarget;
    };
    // Parameters keep the order in which they were added. The space in "b c" becomes %20, -7 is
    // written as is, and a null value leaves the name with nothing after its equals sign.
    const Case cases[] = {
        {"/go/hiscore", "/go/hiscore?a=b%20c&n=-7&empty="},
        // An address carrying a query of its own keeps it and gets no second '?'.
        {"/go/hiscore?site=4", "/go/hiscore?site=4&a=b%20c&n=-7&empty="},
    };
    for (const Case& c : cases) {
        TSimpleHttp http;
        http.SetUrl(server.Url(c.address).c_str(), false);
        http.AddParam("a", "b c");
        http.AddParamInt("n", -7);
        http.AddParam("empty", nullptr);
        http.Start(THttpRequest::kFlagNoCache);
        ASSERT_EQ(Finish(http), THttpRequest::kComplete);
        // Guards the back() calls below, which are undefined on an empty vector.
        ASSERT_FALSE(Seen().empty());
        EXPECT_EQ(Seen().back().method, "GET");
        EXPECT_EQ(Seen().back().target, c.expectedTarget);
        EXPECT_EQ(Seen().back().Header("User-Agent"), "dedud");
    }
}

// Long game-data or server-data texts make long submissions: they go out whole, and only a
// URL beyond the transfer's limit fails, with a log line that names its length.
TEST_F(SimpleHttpTest, LongQueriesGoOutWholeAndOnlyUrlsBeyondTheLimitFail) {
    LoopbackServer server(Recording(Body(200, "<hiscore/>")));
    const std::string data(64 * 1024, 'D');
    TSimpleHttp http;
    http.SetUrl(server.Url("/go/hiscore").c_str(), false);
    http.AddParam("gamedata", data.c_str());
    http.Start(0);
    ASSERT_EQ(Finish(http), THttpRequest::kComplete);
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen().back().target, "/go/hiscore?gamedata=" + data);

    // The value alone is as long as the whole URL may be, so the address and parameter name in
    // front of it are what push it over the limit.
    const std::string huge(os::kHttpMaxUrlLength, 'D');
    // Setting the address again also drops the earlier parameters: the length expected in the log
    // counts only the new gamedata value, not the 65536 bytes sent before.
    http.SetUrl(server.Url("/go/hiscore").c_str(), false);
    http.AddParam("gamedata", huge.c_str());
    http.Start(0);
    EXPECT_EQ(Finish(http), THttpRequest::kFailed);
    const std::string length = std::to_string(server.Url("/go/hiscore?gamedata=").size() + huge.size());
    EXPECT_TRUE(LogHas("the URL of " + length + " bytes is longer than the " + std::to_string(os::kHttpMaxUrlLength) +
                       " bytes a request may carry"));
    // Still one request, the first: the oversized one failed before anything reached the server.
    EXPECT_EQ(Seen().size(), 1u);
}

// In a POST, the address keeps its own query and the parameters go only to the body. The & and =
// inside the value are escaped as %26 and %3D, so they can't be taken for separators.
TEST_F(SimpleHttpTest, PostParametersGoToAFormBody) {
    LoopbackServer server(Recording(Body(200, "posted")));
    TSimpleHttp http;
    http.SetUrl(server.Url("/form?keep=1").c_str(), true);
    http.AddParam("name", "a&b=c");
    http.AddParam("x", "1");
    http.Start(0);
    ASSERT_EQ(Finish(http), THttpRequest::kComplete);
    EXPECT_STREQ(http.GetData(), "posted");
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].method, "POST");
    EXPECT_EQ(Seen()[0].target, "/form?keep=1");
    EXPECT_EQ(Seen()[0].body, "name=a%26b%3Dc&x=1");
    EXPECT_EQ(Seen()[0].Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(SimpleHttpTest, TheReplyBufferGrowsByDoubling) {
    LoopbackServer server(Recording(Body(200, std::string(100000, 'r'))));
    TSimpleHttp http;
    http.SetUrl(server.Url("/big").c_str(), false);
    THttpRequest* request = http.Start(0);
    ASSERT_EQ(Finish(http), THttpRequest::kComplete);
    EXPECT_EQ(request->GetReceived(), 100000u);
    // A capacity of 65536 is too small for 100000 bytes, and doubling it once gives 131072.
    EXPECT_EQ(request->GetCapacity(), 131072u);
    EXPECT_EQ(std::string(http.GetData()).size(), 100000u);
}

TEST_F(SimpleHttpTest, AReplyOverTheLimitFails) {
    const size_t kLimit = 50000;
    struct Case {
        const char* what;
        size_t size;
        LoopbackReply::Framing framing;
        int expected;
    };
    // The limit is inclusive: 50000 bytes pass and an announced 50001 fail. The chunked 150000 and
    // the close-ended 100000 announce no total, so the limit has to be enforced while the body is
    // being read.
    const Case cases[] = {
        {"exactly the limit", kLimit, LoopbackReply::Framing::kLength, THttpRequest::kComplete},
        {"announced larger", kLimit + 1, LoopbackReply::Framing::kLength, THttpRequest::kFailed},
        {"chunked larger", 3 * kLimit, LoopbackReply::Framing::kChunked, THttpRequest::kFailed},
        {"closed after more", 2 * kLimit, LoopbackReply::Framing::kClose, THttpRequest::kFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackReply reply = Body(200, std::string(c.size, 'L'));
        reply.framing = c.framing;
        LoopbackServer server(Recording(reply));
        TSimpleHttp http;
        http.SetReplyLimit(kLimit);
        http.SetUrl(server.Url("/").c_str(), false);
        http.Start(0);
        EXPECT_EQ(Finish(http), c.expected);
        if (c.expected == THttpRequest::kFailed) {
            // After a failure no partial body is handed out, even if some of it had arrived.
            EXPECT_EQ(http.GetData(), nullptr);
        }
    }
}

TEST_F(SimpleHttpTest, OnlyASuccessfulReplyReplacesTheOutputFile) {
    // The cases share this file and run in order, so each expected content depends on the cases
    // before it. The last expects "new contents" because the third wrote them.
    hiscoretest::WriteBytes(UserFile("download.txt"), "old contents");
    struct Case {
        const char* what;
        LoopbackReply reply;
        const char* output;
        int expected;
        std::string fileAfter;
    };
    LoopbackReply cut = Body(200, std::string(20000, 'p'));
    // The server sends 5000 of the 20000 bytes and then closes, which must count as a failed
    // transfer and not as a short file.
    cut.stallAfterBytes = 5000;
    cut.closeAtStall = true;
    // With an output file, a 404 is a failure, unlike a reply read into memory. A name that can't
    // be written gives kOutputFailed, so callers can tell a local file problem from a failed
    // transfer.
    const Case cases[] = {
        {"error page", Body(404, "<html>gone</html>"), "user:download.txt", THttpRequest::kFailed, "old contents"},
        {"cut short", cut, "user:download.txt", THttpRequest::kFailed, "old contents"},
        {"success", Body(200, "new contents"), "user:download.txt", THttpRequest::kComplete, "new contents"},
        {"unwritable name", Body(200, "lost"), "nowhere:file", THttpRequest::kOutputFailed, "new contents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackServer server(Recording(c.reply));
        TSimpleHttp http;
        http.SetUrl(server.Url("/file").c_str(), false, c.output);
        http.Start(0);
        EXPECT_EQ(Finish(http), c.expected);
        EXPECT_EQ(hiscoretest::ReadBytes(UserFile("download.txt")), c.fileAfter);
    }
}

TEST_F(SimpleHttpTest, ConnectionFailuresAreLoggedWithoutTheQuery) {
    uint16_t refusedPort;
    {
        // The server lives only for this block: it obtains a free port and then gives it up, so
        // that connecting to that port is refused.
        LoopbackServer gone([](const LoopbackRequest&) { return LoopbackReply(); });
        refusedPort = gone.Port();
    }
    struct Case {
        std::string url;
        bool post;
        const char* logged;
    };
    // The text in brackets tells which path failed: a plain GET, a POST or HTTPS. The first two
    // cases are refused by the port; the others fail on an unsupported scheme, a port that isn't
    // decimal and an unclosed bracket.
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(refusedPort) + "/go?pass=SECRETWORD", false,
         "Error creating connection (InternetOpenUrl) 104"},
        {"http://127.0.0.1:" + std::to_string(refusedPort) + "/form", true, "Error creating connection (POST) 104"},
        {"ftp://127.0.0.1/go?pass=SECRETWORD", false, "Error creating connection (InternetOpenUrl)"},
        {"https://127.0.0.1:0x1/?pass=SECRETWORD", false, "Error creating connection (HTTPS)"},
        {"http://[::1/?pass=SECRETWORD", true, "Error creating connection (POST)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        TSimpleHttp http;
        http.SetUrl(c.url.c_str(), c.post);
        http.Start(0);
        EXPECT_EQ(Finish(http), THttpRequest::kFailed);
        if (c.logged) {
            EXPECT_TRUE(LogHas(c.logged));
        }
    }
    // Addresses can carry passwords in their query, so no log line may repeat it. Checking after
    // the loop covers all the cases at once.
    EXPECT_FALSE(LogHas("SECRETWORD"));
}

TEST_F(SimpleHttpTest, AnInvalidRootHandleIsReplacedOnce) {
    LoopbackServer server(Recording(Body(200, "after reopening")));
    TSimpleHttp http;
    http.SetUrl(server.Url("/").c_str(), false);
    // Closes the shared root handle after the client is set up, so Start meets a handle that is no
    // longer valid. The request must still complete, over a newly opened root.
    os::HttpCloseHandle(GetHttpRoot());
    http.Start(0);
    ASSERT_EQ(Finish(http), THttpRequest::kComplete);
    EXPECT_STREQ(http.GetData(), "after reopening");
    EXPECT_NE(GetHttpRoot(), os::kNoHttpHandle);
}

TEST_F(SimpleHttpTest, DroppingARequestMidTransferNeverWaitsForTheServer) {
    LoopbackReply reply = Body(200, std::string(200000, 's'));
    // The reply stops after 70000 of 200000 bytes with the connection left open, so the worker
    // would wait on the server for the rest.
    reply.stallAfterBytes = 70000;
    LoopbackServer server(Recording(reply));
    {
        auto http = std::make_unique<TSimpleHttp>();
        http->SetUrl(server.Url("/stall").c_str(), false);
        THttpRequest* request = http->Start(0);
        // Makes sure the body has begun to arrive before the client is dropped. The request
        // pointer is borrowed from the client and must not be used after the reset below.
        ASSERT_TRUE(Eventually([&] { return request->GetReceived() > 0; }));
        EXPECT_EQ(http->GetStatus(), THttpRequest::kRunning);
        // Destroyed while its worker is blocked on a server that never goes on.
        http.reset();
    }
    // The server is still alive at this point, so the worker must have ended through being
    // released and not because the connection was closed from the other side.
    EXPECT_TRUE(AllWorkersEnded());
}

TEST_F(SimpleHttpTest, ANewRequestAbandonsThePreviousOne) {
    LoopbackReply stalled = Body(200, "never");
    stalled.stallBeforeHeaders = true;
    std::atomic<int> calls{0};
    // The handler refers to stalled and calls by reference, so both are declared before the server
    // and outlive it. The counter is atomic because the test reads it while the server may be
    // raising it.
    LoopbackServer server([&](const LoopbackRequest& request) {
        ++calls;
        return request.Path() == "/slow" ? stalled : Body(200, "second");
    });
    TSimpleHttp http;
    http.SetUrl(server.Url("/slow").c_str(), false);
    http.Start(0);
    // Without this wait, the slow request might be replaced before it reached the server, and the
    // case of a worker blocked on a reply would go untested.
    ASSERT_TRUE(Eventually([&] { return calls.load() == 1; }));
    // Released while it still waits for the status line.
    http.SetUrl(server.Url("/fast").c_str(), false);
    http.Start(0);
    ASSERT_EQ(Finish(http), THttpRequest::kComplete);
    EXPECT_STREQ(http.GetData(), "second");
    // The abandoned worker ends although its server never answers; the current one lives on.
    TSimpleHttp::WaitForReleasedRequests();
    // Exactly one above the start: the finished request still belongs to http, while the abandoned
    // one is gone.
    EXPECT_EQ(THttpRequest::LiveCount(), mLiveAtStart + 1);
}

TEST_F(SimpleHttpTest, ManyRequestsRunSideBySide) {
    // Each reply echoes its own query, so a body delivered to the wrong client would show in the
    // comparison.
    LoopbackServer server([](const LoopbackRequest& request) { return Body(200, "reply " + request.Query()); });
    std::vector<std::unique_ptr<TSimpleHttp>> clients;
    for (int i = 0; i < 8; ++i) {
        clients.push_back(std::make_unique<TSimpleHttp>());
        clients.back()->SetUrl(server.Url("/").c_str(), false);
        clients.back()->AddParamInt("i", i);
        clients.back()->Start(0);
    }
    // Waiting begins only after all eight have been started; waiting inside the first loop would
    // run them one after another.
    for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(Finish(*clients[i]), THttpRequest::kComplete);
        EXPECT_EQ(std::string(clients[i]->GetData()), "reply i=" + std::to_string(i));
    }
    // Each client still holds its finished request, so they are destroyed before the workers are
    // counted.
    clients.clear();
    EXPECT_TRUE(AllWorkersEnded());
}

}  // namespace
