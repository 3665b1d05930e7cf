// What goes out: the request line, headers and body the server sees, the arguments that are
// refused before anything is sent, handles, connection failures and redirects.

#include "HttpTestSupport.h"
#include "LoopbackServer.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

namespace {

using test::Fetched;
using test::LoopbackReply;
using test::LoopbackRequest;
using test::LoopbackServer;

// Remembers every request the server saw.
class Recorder {
public:
    // Copies the reply into the handler but reaches the request list through `this`, so a Recorder
    // must outlive the server that uses it. The tests declare the recorder first for that reason:
    // locals are destroyed in reverse order, and the server joins its threads while the list still
    // exists.
    LoopbackServer::Handler Answer(LoopbackReply reply) {
        return [this, reply](const LoopbackRequest& request) {
            // The server runs its handler on a separate thread for each connection, so two
            // requests can arrive here at once.
            std::lock_guard<std::mutex> lock(mMutex);
            mRequests.push_back(request);
            return reply;
        };
    }
    // Hands out a copy made under the lock, so a test can walk the list while a late request is
    // still being added.
    std::vector<LoopbackRequest> Requests() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mRequests;
    }

private:
    std::mutex mMutex;
    std::vector<LoopbackRequest> mRequests;
};

LoopbackReply Text(std::string body, int status = 200) {
    LoopbackReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

class HttpRequestTest : public ::testing::Test {
protected:
    // The timeouts turn a hung server into a failed test after ten seconds at most per fetch. If
    // opening fails, the fatal assertion skips the test body, but TearDown still runs and closes
    // kNoHttpHandle, which is refused without harm.
    void SetUp() override {
        os::HttpSessionOptions options;
        options.connectTimeoutMs = 5000;
        options.totalTimeoutMs = 10000;
        session = os::HttpOpenSession("dedud", options);
        ASSERT_NE(session, os::kNoHttpHandle);
    }
    void TearDown() override { os::HttpCloseHandle(session); }
    os::HttpHandle session = os::kNoHttpHandle;
};

TEST_F(HttpRequestTest, GetCarriesQueryAgentAndHeadersAsGiven) {
    Recorder recorder;
    LoopbackServer server(recorder.Answer(Text("<hiscore/>")));
    ASSERT_TRUE(server.IsListening());

    // The escapes %20 and %26 must arrive as written. Were %26 decoded on the way, the name "a
    // b&c" would break into two query parameters.
    std::string target = "/go/hiscore?action=get&name=a%20b%26c&numScores=500";
    // Extra headers are joined by CRLF with none after the last one, so this string has to arrive
    // as two separate headers.
    Fetched fetched = test::FetchUrl(session, server.Url(target), "X-Extra: 1\r\nX-Other: two", os::kHttpFlagNoCache);
    ASSERT_TRUE(fetched.opened) << os::HttpErrorText(fetched.error);
    EXPECT_EQ(fetched.status, 200u);
    EXPECT_EQ(fetched.body, "<hiscore/>");

    std::vector<LoopbackRequest> seen = recorder.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, target);
    EXPECT_EQ(seen[0].Header("User-Agent"), "dedud");
    EXPECT_EQ(seen[0].Header("X-Extra"), "1");
    EXPECT_EQ(seen[0].Header("X-Other"), "two");
    EXPECT_EQ(seen[0].Header("Pragma"), "no-cache");
    // Header() gives "" for a header that was not sent, so this expects a GET to carry no
    // Content-Length.
    EXPECT_EQ(seen[0].Header("Content-Length"), "");
    EXPECT_TRUE(seen[0].body.empty());
}

TEST_F(HttpRequestTest, BytesAbove127InTheQueryReachTheServer) {
    Recorder recorder;
    LoopbackServer server(recorder.Answer(Text("ok")));
    // The two-byte UTF-8 form of an accented letter stands on each side of the "t". The "t" also
    // ends the hex escape before it, since it is no hex digit.
    Fetched fetched = test::FetchUrl(session, server.Url("/q?name=\xC3\xA9t\xC3\xA9"));
    ASSERT_TRUE(fetched.opened) << os::HttpErrorText(fetched.error);
    // Stops the test here when nothing arrived, as indexing an empty list below would be
    // undefined.
    ASSERT_EQ(recorder.Requests().size(), 1u);
    std::string query = recorder.Requests()[0].Query();
    // Sent either as they are or percent-encoded; never dropped or mangled.
    EXPECT_TRUE(query == "name=\xC3\xA9t\xC3\xA9" || query == "name=%C3%A9t%C3%A9") << query;
}

TEST_F(HttpRequestTest, PostSendsItsFormBodyThroughAConnection) {
    Recorder recorder;
    LoopbackServer server(recorder.Answer(Text("posted")));
    // Larger than the size at which a client might wait for "100 Continue".
    std::string body = "score=" + std::string(5000, 'A') + "&name=x";
    // The body is 5013 bytes: 6 for "score=", 5000 letters and 7 for "&name=x".
    Fetched fetched = test::FetchVia(session, server.Port(), "POST", "/go/hiscore",
                                     "Content-Type: application/x-www-form-urlencoded", body);
    ASSERT_TRUE(fetched.opened) << os::HttpErrorText(fetched.error);
    EXPECT_EQ(fetched.body, "posted");

    ASSERT_EQ(recorder.Requests().size(), 1u);
    // Copied rather than bound by reference, because the vector that Requests() returns is gone at
    // the end of this statement.
    const LoopbackRequest seen = recorder.Requests()[0];
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/go/hiscore");
    EXPECT_EQ(seen.body, body);
    EXPECT_EQ(seen.Header("Content-Type"), "application/x-www-form-urlencoded");
    // LoopbackServer sends no interim reply, so a client that announced "Expect: 100-continue"
    // would hold its body back until it gave up waiting.
    EXPECT_EQ(seen.Header("Expect"), "");
    EXPECT_EQ(seen.Header("User-Agent"), "dedud");
}

// A hiscore submission carries a whole score document in its query, so URLs far longer than
// a browser's reach the server whole, by URL and through a connection.
TEST_F(HttpRequestTest, LongUrlsReachTheServerWhole) {
    Recorder recorder;
    LoopbackServer server(recorder.Answer(Text("ok")));
    // The target is 65574 characters: 32 before the score, 65536 in it and 6 after it. The
    // "&end=1" at the tail makes a cut at the end visible, and the whole still fits the server's
    // limit of 1 MiB for a request head.
    const std::string target = "/go/hiscore?action=submit&score=" + std::string(64 * 1024, 'Q') + "&end=1";
    const Fetched byUrl = test::FetchUrl(session, server.Url(target));
    const Fetched byConnection = test::FetchVia(session, server.Port(), "GET", target.c_str());
    for (const Fetched& fetched : {byUrl, byConnection}) {
        ASSERT_TRUE(fetched.opened) << os::HttpErrorText(fetched.error);
        EXPECT_EQ(fetched.body, "ok");
    }
    // One request per fetch; without this count the loop below would pass on an empty list.
    ASSERT_EQ(recorder.Requests().size(), 2u);
    for (const LoopbackRequest& seen : recorder.Requests()) EXPECT_EQ(seen.target, target);
}

// Covers the limit on both routes: a full URL that is one character too long, and a path that is
// too long even before scheme and host are added to it.
TEST_F(HttpRequestTest, UrlsBeyondTheLimitAreRefusedByNameBeforeConnecting) {
    Recorder recorder;
    LoopbackServer server(recorder.Answer(Text("never")));
    const std::string prefix = server.Url("/q?d=");
    const std::string path = "/q?d=" + std::string(os::kHttpMaxUrlLength, 'x');
    // Fills the URL up to exactly kHttpMaxUrlLength + 1 characters. With a five-digit port the
    // prefix takes 27 of them, so the filler is the limit minus 26, and the result is the shortest
    // URL that must be refused.
    const std::string url = prefix + std::string(os::kHttpMaxUrlLength + 1 - prefix.size(), 'x');
    EXPECT_EQ(os::HttpOpenUrl(session, url.c_str(), nullptr, 0), os::kNoHttpHandle);
    EXPECT_EQ(os::HttpGetLastError(), uint32_t{os::kHttpUrlTooLong});
    EXPECT_STREQ(os::HttpErrorText(os::kHttpUrlTooLong), "URL too long");
    const Fetched byConnection = test::FetchVia(session, server.Port(), "GET", path.c_str());
    EXPECT_FALSE(byConnection.opened);
    EXPECT_EQ(byConnection.error, uint32_t{os::kHttpUrlTooLong});
    // The server was listening the whole time, so a count of zero shows that the length was
    // checked before a connection was made.
    EXPECT_EQ(server.ConnectionCount(), 0);
}

// Each case spoils one argument and leaves the others valid. A bad argument may be refused on
// connecting, on opening the request or on sending, so the loop follows the three steps and
// compares the error at whichever step says no.
TEST_F(HttpRequestTest, ArgumentsThatCouldRewriteTheRequestAreRefusedBeforeSending) {
    Recorder recorder;
    LoopbackServer server(recorder.Answer(Text("never")));
    struct Case {
        const char* name;
        const char* host;
        const char* verb;
        const char* path;
        const char* headers;
        std::string body;
        uint32_t error;
    };
    // The headers and the body are seen only by HttpSendRequest, so their cases must get through
    // the first two steps. Faulty paths give kHttpBadUrl, the other faults kHttpBadArgument.
    const Case cases[] = {
        {"host with a path", "127.0.0.1/x", "GET", "/", nullptr, "", os::kHttpBadArgument},
        {"host with a user", "evil@127.0.0.1", "GET", "/", nullptr, "", os::kHttpBadArgument},
        {"host with a blank", "127.0.0.1 x", "GET", "/", nullptr, "", os::kHttpBadArgument},
        {"empty host", "", "GET", "/", nullptr, "", os::kHttpBadArgument},
        {"null host", nullptr, "GET", "/", nullptr, "", os::kHttpBadArgument},
        {"unknown verb", "127.0.0.1", "PUT", "/", nullptr, "", os::kHttpBadArgument},
        {"null verb", "127.0.0.1", nullptr, "/", nullptr, "", os::kHttpBadArgument},
        {"relative path", "127.0.0.1", "GET", "x", nullptr, "", os::kHttpBadUrl},
        {"path with a blank", "127.0.0.1", "GET", "/a b", nullptr, "", os::kHttpBadUrl},
        {"path with a line break", "127.0.0.1", "GET", "/a\r\nX: y", nullptr, "", os::kHttpBadUrl},
        {"null path", "127.0.0.1", "GET", nullptr, nullptr, "", os::kHttpBadUrl},
        {"header with a bare CR", "127.0.0.1", "GET", "/", "X-A: 1\rX-B: 2", "", os::kHttpBadArgument},
        {"header without a name", "127.0.0.1", "GET", "/", ": value", "", os::kHttpBadArgument},
        {"header without a colon", "127.0.0.1", "GET", "/", "Broken", "", os::kHttpBadArgument},
        {"header name with a blank", "127.0.0.1", "GET", "/", "X A: 1", "", os::kHttpBadArgument},
        {"body on a GET", "127.0.0.1", "GET", "/", nullptr, "a=1", os::kHttpBadArgument},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Uses the port of a live server, so an argument that slipped through would reach it and
        // show up in the count at the end.
        os::HttpHandle connection = os::HttpConnect(session, c.host, server.Port());
        if (connection == os::kNoHttpHandle) {
            EXPECT_EQ(os::HttpGetLastError(), c.error);
            continue;
        }
        os::HttpHandle request = os::HttpOpenRequest(connection, c.verb, c.path, 0);
        // Read before the connection is closed, because closing sets the last error as well.
        uint32_t openError = os::HttpGetLastError();
        os::HttpCloseHandle(connection);
        if (request == os::kNoHttpHandle) {
            EXPECT_EQ(openError, c.error);
            continue;
        }
        // An empty body goes as length 0, which a GET accepts; in the last case the three bytes of
        // "a=1" are what makes it fail.
        EXPECT_FALSE(os::HttpSendRequest(request, c.headers, c.body.data(), static_cast<uint32_t>(c.body.size())));
        EXPECT_EQ(os::HttpGetLastError(), c.error);
        os::HttpCloseHandle(request);
    }
    EXPECT_EQ(server.ConnectionCount(), 0);
}

TEST_F(HttpRequestTest, OnlyAbsoluteHttpAndHttpsUrlsAreOpened) {
    struct Case {
        const char* url;
        uint32_t error;
    };
    // A URL with a scheme other than http or https gives kHttpSchemeRefused. One that lacks a
    // scheme or a host, holds a blank, is empty or is null gives kHttpBadUrl. Nothing has to
    // listen on port 1, since these are refused before connecting.
    const Case cases[] = {
        {"ftp://127.0.0.1:1/file", os::kHttpSchemeRefused},
        {"file:///etc/hostname", os::kHttpSchemeRefused},
        {"gopher://127.0.0.1:1/", os::kHttpSchemeRefused},
        {"127.0.0.1/no-scheme", os::kHttpBadUrl},
        {"http://", os::kHttpBadUrl},
        {"http://127.0.0.1:1/a b", os::kHttpBadUrl},
        {"", os::kHttpBadUrl},
        {nullptr, os::kHttpBadUrl},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url ? c.url : "(null)");
        EXPECT_EQ(os::HttpOpenUrl(session, c.url, nullptr, 0), os::kNoHttpHandle);
        EXPECT_EQ(os::HttpGetLastError(), c.error);
    }
}

TEST_F(HttpRequestTest, ClosedOrWrongHandlesGiveInvalidHandle) {
    // Closed at once, so the handle has a value that was valid a moment ago but now names nothing.
    os::HttpHandle stale = os::HttpOpenSession("dedud");
    ASSERT_TRUE(os::HttpCloseHandle(stale));
    // The engine reopens its root handle when a connection fails this way.
    EXPECT_EQ(os::HttpConnect(stale, "127.0.0.1", 80), os::kNoHttpHandle);
    EXPECT_EQ(os::HttpGetLastError(), uint32_t{os::kHttpInvalidHandle});
    EXPECT_EQ(os::HttpOpenUrl(stale, "http://127.0.0.1:1/", nullptr, 0), os::kNoHttpHandle);
    EXPECT_EQ(os::HttpGetLastError(), uint32_t{os::kHttpInvalidHandle});

    // A second close must report failure and leave other handles alone; the same goes for closing
    // kNoHttpHandle.
    EXPECT_FALSE(os::HttpCloseHandle(stale));
    EXPECT_EQ(os::HttpGetLastError(), uint32_t{os::kHttpInvalidHandle});
    EXPECT_FALSE(os::HttpCloseHandle(os::kNoHttpHandle));

    // A handle of the wrong kind is as good as none.
    uint32_t bytes = 0;
    // The session is open, so looking the handle up is not enough: its kind has to be checked too.
    // This call needs a request, and HttpOpenRequest below needs a connection.
    EXPECT_FALSE(os::HttpQueryDataAvailable(session, &bytes));
    EXPECT_EQ(os::HttpGetLastError(), uint32_t{os::kHttpInvalidHandle});
    EXPECT_EQ(os::HttpOpenRequest(session, "GET", "/", 0), os::kNoHttpHandle);
    EXPECT_EQ(os::HttpGetLastError(), uint32_t{os::kHttpInvalidHandle});
}

TEST_F(HttpRequestTest, RequestsOutliveTheirSessionAndConnection) {
    Recorder recorder;
    LoopbackServer server(recorder.Answer(Text("still here")));
    os::HttpHandle ownSession = os::HttpOpenSession("dedud");
    os::HttpHandle connection = os::HttpConnect(ownSession, "127.0.0.1", server.Port());
    os::HttpHandle request = os::HttpOpenRequest(connection, "GET", "/", 0);
    ASSERT_NE(request, os::kNoHttpHandle);
    // Both parents are closed before anything is sent, so the request has to keep the host, port
    // and session settings it needs by itself.
    os::HttpCloseHandle(connection);
    os::HttpCloseHandle(ownSession);

    ASSERT_TRUE(os::HttpSendRequest(request, nullptr, nullptr, 0));
    Fetched fetched;
    test::ReadReply(request, &fetched);
    EXPECT_EQ(fetched.body, "still here");
    // The agent name was given only to the session, so seeing it here shows that the request kept
    // the session's settings after that handle was closed.
    EXPECT_EQ(recorder.Requests().at(0).Header("User-Agent"), "dedud");
    os::HttpCloseHandle(request);
}

TEST_F(HttpRequestTest, CallsOutOfOrderAreRefused) {
    Recorder recorder;
    LoopbackServer server(recorder.Answer(Text("x")));
    os::HttpHandle connection = os::HttpConnect(session, "127.0.0.1", server.Port());
    os::HttpHandle request = os::HttpOpenRequest(connection, "GET", "/", 0);
    os::HttpCloseHandle(connection);
    uint32_t value = 0;
    char byte = 0;
    // Status, available bytes and data belong to a reply, and before HttpSendRequest there is
    // none. The error check after the three calls sees the error of the last one.
    EXPECT_FALSE(os::HttpQueryStatusCode(request, &value));
    EXPECT_FALSE(os::HttpQueryDataAvailable(request, &value));
    EXPECT_FALSE(os::HttpReadFile(request, &byte, 1, &value));
    EXPECT_EQ(os::HttpGetLastError(), uint32_t{os::kHttpBadArgument});

    ASSERT_TRUE(os::HttpSendRequest(request, nullptr, nullptr, 0));
    // Once sent, a request can be neither sent again nor given a new reply limit. The two calls
    // after that pass null where a result should go, which must be refused rather than written
    // through.
    EXPECT_FALSE(os::HttpSendRequest(request, nullptr, nullptr, 0));
    EXPECT_FALSE(os::HttpSetReplyLimit(request, 10));
    EXPECT_FALSE(os::HttpQueryStatusCode(request, nullptr));
    EXPECT_FALSE(os::HttpReadFile(request, nullptr, 1, &value));
    os::HttpCloseHandle(request);
}

// A port that is bound but not listening refuses connections and cannot be taken meanwhile.
class RefusingPort {
public:
    // The address starts out zeroed, so bind gets port 0 and the kernel picks a free one, which
    // getsockname then reads back. If a call fails the port stays 0, and the test asserts against
    // that.
    RefusingPort() {
        mSocket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length);
        mPort = ntohs(address.sin_port);
    }
    // The port is reserved only while the socket is open, so the object has to live until the last
    // fetch is done.
    ~RefusingPort() { close(mSocket); }
    uint16_t Port() const { return mPort; }

private:
    int mSocket = -1;
    uint16_t mPort = 0;
};

TEST_F(HttpRequestTest, ARefusedPortIsAConnectionError) {
    RefusingPort refusing;
    ASSERT_NE(refusing.Port(), 0);
    std::string url = "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/";
    Fetched byUrl = test::FetchUrl(session, url);
    EXPECT_FALSE(byUrl.opened);
    EXPECT_EQ(byUrl.error, uint32_t{os::kHttpConnectFailed});

    // Repeats the check with a POST, where opening the request sends nothing yet and the failure
    // comes out of the later steps that FetchVia runs.
    Fetched byConnection = test::FetchVia(session, refusing.Port(), "POST", "/", nullptr, "a=1");
    EXPECT_FALSE(byConnection.opened);
    EXPECT_EQ(byConnection.error, uint32_t{os::kHttpConnectFailed});
}

TEST_F(HttpRequestTest, RedirectsAreFollowedOnlyToHttpAndOnlySoFar) {
    // The handler needs the server's port for its absolute locations, but the port is known only
    // once the server is constructed. The handler therefore captures this pointer by reference,
    // and it is set before the first fetch.
    LoopbackServer* self = nullptr;
    LoopbackServer server([&self](const LoopbackRequest& request) {
        LoopbackReply reply;
        std::string path = request.Path();
        if (path == "/final") {
            reply.body = "arrived";
            return reply;
        }
        reply.status = 302;
        reply.reason = "Found";
        reply.body = "moved";
        std::string base = "http://127.0.0.1:" + std::to_string(self->Port());
        if (path == "/to-http") reply.headers = {{"Location", base + "/final"}};
        if (path == "/relative") reply.headers = {{"Location", "/final"}};
        // Points back to itself, so the client keeps following until its own redirect limit ends
        // the chain.
        if (path == "/loop") reply.headers = {{"Location", base + "/loop"}};
        if (path == "/to-ftp") reply.headers = {{"Location", "ftp://127.0.0.1:1/x"}};
        if (path == "/to-file") reply.headers = {{"Location", "file:///etc/hostname"}};
        if (path == "/to-scp") reply.headers = {{"Location", "scp://127.0.0.1:1/x"}};
        return reply;
    });
    self = &server;

    struct Case {
        const char* path;
        bool opened;
        uint32_t error;
        const char* body;
    };
    // Absolute and relative locations both end at "/final". In the failing cases the body is empty
    // although the server sent "moved", because FetchUrl returns no body when the request could
    // not be opened.
    const Case cases[] = {
        {"/to-http", true, 0, "arrived"},
        {"/relative", true, 0, "arrived"},
        {"/loop", false, os::kHttpTooManyRedirects, ""},
        {"/to-ftp", false, os::kHttpSchemeRefused, ""},
        {"/to-file", false, os::kHttpSchemeRefused, ""},
        {"/to-scp", false, os::kHttpSchemeRefused, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Fetched byUrl = test::FetchUrl(session, server.Url(c.path));
        EXPECT_EQ(byUrl.opened, c.opened);
        EXPECT_EQ(byUrl.error, c.error) << os::HttpErrorText(byUrl.error);
        EXPECT_EQ(byUrl.body, c.body);
        if (c.opened) {
            EXPECT_EQ(byUrl.status, 200u);
        }
    }
}

TEST_F(HttpRequestTest, WithoutRedirectsTheRedirectIsTheReply) {
    LoopbackReply moved;
    moved.status = 302;
    moved.reason = "Found";
    moved.headers = {{"Location", "/elsewhere"}};
    moved.body = "moved";
    Recorder recorder;
    LoopbackServer server(recorder.Answer(moved));
    os::HttpSessionOptions options;
    // With a limit of 0 the first redirect is not an error like kHttpTooManyRedirects: the 302 and
    // its body go to the caller as a normal reply.
    options.maxRedirects = 0;
    os::HttpHandle noRedirects = os::HttpOpenSession("dedud", options);
    Fetched fetched = test::FetchUrl(noRedirects, server.Url("/"));
    EXPECT_TRUE(fetched.opened);
    EXPECT_EQ(fetched.status, 302u);
    EXPECT_EQ(fetched.body, "moved");
    // A single request shows that "/elsewhere" was not fetched.
    EXPECT_EQ(recorder.Requests().size(), 1u);
    os::HttpCloseHandle(noRedirects);
}

}  // namespace
