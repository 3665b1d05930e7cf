// What comes back: status codes, bodies in every framing, large replies streamed through a
// small buffer, the reply size limit, timeouts, and replies that are cut short or malformed.

#include "HttpTestSupport.h"
#include "LoopbackServer.h"

#include <gtest/gtest.h>

namespace {

using test::Fetched;
using test::LoopbackReply;
using test::LoopbackRequest;
using test::LoopbackServer;
using Framing = LoopbackReply::Framing;

// The handler keeps its own copy of the reply and gives it to every request, so the caller's
// object may change or go away afterwards.
LoopbackServer::Handler Always(LoopbackReply reply) {
    return [reply](const LoopbackRequest&) { return reply; };
}

// Bytes that differ from place to place, so a lost or repeated piece shows.
std::string Pattern(size_t size) {
    // The first term repeats every 256 bytes; the second raises the value by one every 4099 bytes.
    // So bytes 0 and 256 are both 0, but byte 4352 is 1, and a slip by a multiple of 256 is seen
    // in a long text.
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 131 + i / 4099) & 0xFF);
    return text;
}

// Names differ from line to line, and no blank line follows, so a header that ends with these
// lines is never complete.
std::string ManyHeaderLines(int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += "X-" + std::to_string(i) + ": padding\r\n";
    return lines;
}

// The defaults suit replies that should succeed: 10 seconds in total and 64 MiB of body. Tests of
// a limit pass a smaller one. The caller closes the returned handle.
os::HttpHandle OpenSession(uint32_t totalTimeoutMs = 10000, uint64_t maxReplyBytes = 64u << 20) {
    os::HttpSessionOptions options;
    options.connectTimeoutMs = 5000;
    options.totalTimeoutMs = totalTimeoutMs;
    options.maxReplyBytes = maxReplyBytes;
    return os::HttpOpenSession("dedud", options);
}

TEST(HttpReplyTest, StatusCodesAreReportedAndEveryBodyIsRead) {
    struct Case {
        int status;
        const char* reason;
        std::string body;
        Framing framing;
    };
    // A 404 or 500 is an ordinary reply here: the fetch reports no error and still returns the
    // page. Empty bodies are tried in several forms because each marks the end differently: a
    // length of 0, a last chunk of size 0, or, for 204, the status itself.
    const Case cases[] = {
        {200, "OK", "<hiscore><scores/></hiscore>", Framing::kLength},
        {404, "Not Found", "<html>no such page</html>", Framing::kLength},
        {500, "Internal Server Error", "<html>broken</html>", Framing::kChunked},
        {200, "OK", "", Framing::kLength},
        {200, "OK", "", Framing::kChunked},
        {200, "OK", "until the end", Framing::kClose},
        {204, "No Content", "", Framing::kLength},
    };
    os::HttpHandle session = OpenSession();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + std::to_string(int(c.framing)));
        LoopbackReply reply;
        reply.status = c.status;
        reply.reason = c.reason;
        reply.body = c.body;
        reply.framing = c.framing;
        reply.pieceSize = 5;
        LoopbackServer server(Always(reply));
        Fetched fetched = test::FetchUrl(session, server.Url("/"));
        EXPECT_TRUE(fetched.opened);
        EXPECT_EQ(fetched.error, 0u) << os::HttpErrorText(fetched.error);
        EXPECT_EQ(fetched.status, uint32_t(c.status));
        EXPECT_EQ(fetched.body, c.body);
    }
    os::HttpCloseHandle(session);
}

TEST(HttpReplyTest, LargeRepliesArriveWholeInEveryFraming) {
    const std::string body = Pattern(6 * 1024 * 1024 + 17);
    os::HttpHandle session = OpenSession();
    for (Framing framing : {Framing::kLength, Framing::kChunked, Framing::kClose}) {
        SCOPED_TRACE(int(framing));
        LoopbackReply reply;
        reply.body = body;
        reply.framing = framing;
        reply.pieceSize = 60000;
        LoopbackServer server(Always(reply));
        Fetched fetched = test::FetchUrl(session, server.Url("/big"));
        EXPECT_EQ(fetched.error, 0u) << os::HttpErrorText(fetched.error);
        EXPECT_EQ(fetched.body.size(), body.size());
        // Compared inside EXPECT_TRUE so that a mismatch doesn't print two bodies of 6 MiB.
        EXPECT_TRUE(fetched.body == body);
    }
    os::HttpCloseHandle(session);
}

TEST(HttpReplyTest, ReadsReturnWhatHasArrivedWhileTheRestIsHeldBack) {
    // The server sends a first part and then waits for the client to have read it. A client
    // that held replies back until they were complete would run into its timeout here.
    const std::string body = Pattern(3 * 1024 * 1024);
    // This is 32 buffers of 32768 bytes and 3 more. A read that waited for a full buffer would get
    // stuck on those 3.
    const size_t firstPart = 1024 * 1024 + 3;
    LoopbackReply reply;
    reply.body = body;
    reply.stallAfterBytes = firstPart;
    LoopbackServer server(Always(reply));
    os::HttpHandle session = OpenSession(8000);

    os::HttpHandle request = os::HttpOpenUrl(session, server.Url("/").c_str(), nullptr, 0);
    ASSERT_NE(request, os::kNoHttpHandle);
    std::string received;
    char piece[32768];
    while (received.size() < firstPart) {
        uint32_t read = 0;
        ASSERT_TRUE(os::HttpReadFile(request, piece, sizeof piece, &read)) << os::HttpErrorText(os::HttpGetLastError());
        // A read of 0 bytes means the reply has ended, and without this check the loop would spin
        // forever.
        ASSERT_GT(read, 0u);
        received.append(piece, read);
    }
    EXPECT_EQ(received.size(), firstPart);
    // The rest may be released only now. Released earlier, it could arrive with the first part,
    // and the check above would prove nothing.
    server.ReleaseStalls();
    Fetched rest;
    test::ReadReply(request, &rest);
    EXPECT_EQ(rest.error, 0u) << os::HttpErrorText(rest.error);
    EXPECT_TRUE(received + rest.body == body);
    os::HttpCloseHandle(request);
    os::HttpCloseHandle(session);
}

TEST(HttpReplyTest, RepliesOverTheLimitFailCleanly) {
    struct Case {
        const char* name;
        size_t bodySize;
        Framing framing;
        uint64_t sessionLimit;
        uint64_t requestLimit;  // 0: keep the session's
        uint32_t error;
    };
    // The limit is inclusive: 1000 bytes pass at 1000 and 1001 fail. A limit on the request
    // replaces the session's in both directions, so 5000 bytes fail at 4096 under a session's 1
    // MiB and pass at 8192 under a session's 100.
    const Case cases[] = {
        {"announced length over", 1001, Framing::kLength, 1000, 0, os::kHttpReplyTooLarge},
        {"chunked over", 300000, Framing::kChunked, 100000, 0, os::kHttpReplyTooLarge},
        {"until close over", 300000, Framing::kClose, 100000, 0, os::kHttpReplyTooLarge},
        {"exactly the limit", 1000, Framing::kChunked, 1000, 0, 0},
        {"request lowers it", 5000, Framing::kChunked, 1u << 20, 4096, os::kHttpReplyTooLarge},
        {"request raises it", 5000, Framing::kLength, 100, 8192, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackReply reply;
        reply.body = Pattern(c.bodySize);
        reply.framing = c.framing;
        reply.pieceSize = 1000;
        LoopbackServer server(Always(reply));
        os::HttpHandle session = OpenSession(10000, c.sessionLimit);
        os::HttpHandle connection = os::HttpConnect(session, "127.0.0.1", server.Port());
        os::HttpHandle request = os::HttpOpenRequest(connection, "GET", "/", 0);
        if (c.requestLimit) {
            ASSERT_TRUE(os::HttpSetReplyLimit(request, c.requestLimit));
        }
        Fetched fetched;
        // An announced length can be refused as soon as the headers are in, while a chunked or
        // until-close reply shows its size only as it is read. The error is therefore taken from
        // whichever call fails.
        if (os::HttpSendRequest(request, nullptr, nullptr, 0)) {
            test::ReadReply(request, &fetched);
        } else {
            fetched.error = os::HttpGetLastError();
        }
        EXPECT_EQ(fetched.error, c.error) << os::HttpErrorText(fetched.error);
        uint64_t limit = c.requestLimit ? c.requestLimit : c.sessionLimit;
        // Holds for failed replies as well: what was handed out before the error must stay within
        // the limit.
        EXPECT_LE(fetched.body.size(), limit);
        if (c.error == 0) {
            EXPECT_EQ(fetched.body, reply.body);
        }
        os::HttpCloseHandle(request);
        os::HttpCloseHandle(connection);
        os::HttpCloseHandle(session);
    }
}

TEST(HttpReplyTest, AStalledServerRunsIntoTheTimeout) {
    struct Case {
        const char* name;
        bool beforeHeaders;
        bool opened;
        size_t bytesBeforeStall;
    };
    const Case cases[] = {
        {"no headers", true, false, 0},
        {"body stops", false, true, 700},
    };
    // Long enough for the first bytes to arrive even on a loaded machine.
    os::HttpHandle session = OpenSession(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackReply reply;
        reply.body = Pattern(2000);
        reply.stallBeforeHeaders = c.beforeHeaders;
        reply.stallAfterBytes = c.beforeHeaders ? LoopbackReply::kNever : c.bytesBeforeStall;
        LoopbackServer server(Always(reply));
        Fetched fetched = test::FetchUrl(session, server.Url("/"));
        EXPECT_EQ(fetched.opened, c.opened);
        EXPECT_EQ(fetched.error, uint32_t{os::kHttpTimeout}) << os::HttpErrorText(fetched.error);
        // Bytes that came before the stall are kept: the first 700 of 2000, or an empty string
        // when the headers never came.
        EXPECT_EQ(fetched.body, reply.body.substr(0, c.bytesBeforeStall));
    }
    os::HttpCloseHandle(session);
}

TEST(HttpReplyTest, BrokenAndHostileRepliesFailWithoutHarm) {
    struct Case {
        const char* name;
        LoopbackReply reply;
        uint32_t error;
        const char* bodyBefore;  // what may be read before the failure
    };
    auto raw = [](std::string text) {
        LoopbackReply reply;
        reply.raw = std::move(text);
        return reply;
    };
    // The connection closes after 4 of the 10 body bytes.
    LoopbackReply cutShort;
    cutShort.body = "0123456789";
    cutShort.stallAfterBytes = 4;
    cutShort.closeAtStall = true;
    LoopbackReply silent;
    silent.stallBeforeHeaders = true;
    silent.closeAtStall = true;

    // A malformed header gives kHttpProtocolError; a body that breaks off or is badly chunked
    // gives kHttpReceiveFailed, after the bytes already received have been delivered. A chunk size
    // of ffffff promises 16777215 bytes, so the three that came are returned first. The 20-digit
    // length is above the largest 64-bit number and has to count as too large, not wrap round to a
    // small one.
    const Case cases[] = {
        {"cut short", cutShort, os::kHttpReceiveFailed, "0123"},
        {"closed without a word", silent, os::kHttpReceiveFailed, ""},
        {"not http", raw("SSH-2.0-hello\r\n\r\n"), os::kHttpProtocolError, ""},
        {"bad chunk size", raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"), os::kHttpReceiveFailed,
         ""},
        {"chunk longer than sent", raw("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffff\r\nabc"),
         os::kHttpReceiveFailed, "abc"},
        {"negative length", raw("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabc"), os::kHttpProtocolError, ""},
        {"huge length", raw("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n"), os::kHttpReplyTooLarge,
         ""},
        {"endless header", raw("HTTP/1.1 200 OK\r\nX: " + std::string(300000, 'a')), os::kHttpProtocolError, ""},
        {"endless header lines", raw("HTTP/1.1 200 OK\r\n" + ManyHeaderLines(40000)), os::kHttpProtocolError, ""},
    };
    // A reply that left the client waiting would end in kHttpTimeout after 5 seconds and so fail
    // the comparison.
    os::HttpHandle session = OpenSession(5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(Always(c.reply));
        Fetched fetched = test::FetchUrl(session, server.Url("/"));
        EXPECT_EQ(fetched.error, c.error) << os::HttpErrorText(fetched.error);
        EXPECT_EQ(fetched.body, c.bodyBefore);
    }
    os::HttpCloseHandle(session);
}

}  // namespace
