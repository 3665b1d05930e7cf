// Requests closed by another thread while their worker is blocked inside a call, and
// requests running side by side on their own threads.

#include "HttpTestSupport.h"
#include "LoopbackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using test::Fetched;
using test::LoopbackReply;
using test::LoopbackRequest;
using test::LoopbackServer;

LoopbackServer::Handler Always(LoopbackReply reply) {
    return [reply](const LoopbackRequest&) { return reply; };
}

// Long enough that only a working abort ends the blocked call before the server gives up.
os::HttpHandle PatientSession() {
    os::HttpSessionOptions options;
    options.connectTimeoutMs = 60000;
    options.totalTimeoutMs = 0;
    return os::HttpOpenSession("dedud", options);
}

bool IsAbortError(uint32_t error) {
    // kHttpCancelled when the close met the call inside; kHttpInvalidHandle when it came
    // just before the call.
    return error == os::kHttpCancelled || error == os::kHttpInvalidHandle;
}

TEST(HttpAbortTest, ClosingARequestEndsAReadBlockedInAnotherThread) {
    LoopbackReply reply;
    reply.body = std::string(100000, 'x');
    reply.stallAfterBytes = 1000;
    LoopbackServer server(Always(reply));
    os::HttpHandle session = PatientSession();
    os::HttpHandle request = os::HttpOpenUrl(session, server.Url("/").c_str(), nullptr, 0);
    ASSERT_NE(request, os::kNoHttpHandle);

    std::promise<void> readFirstPart;
    std::atomic<uint32_t> error{0};
    std::atomic<size_t> received{0};
    std::thread worker([&] {
        char piece[32768];
        bool signalled = false;
        for (;;) {
            uint32_t read = 0;
            if (!os::HttpReadFile(request, piece, sizeof piece, &read)) {
                error = os::HttpGetLastError();
                break;
            }
            if (read == 0) break;
            received += read;
            if (!signalled && received.load() >= 1000) {
                readFirstPart.set_value();
                signalled = true;
            }
        }
        if (!signalled) readFirstPart.set_value();
    });
    readFirstPart.get_future().wait();
    // Gives the worker time to block in its next read; the result is the same either way.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(os::HttpCloseHandle(request));
    worker.join();

    EXPECT_TRUE(IsAbortError(error.load())) << os::HttpErrorText(error.load());
    EXPECT_EQ(received.load(), 1000u);
    os::HttpCloseHandle(session);
}

TEST(HttpAbortTest, ClosingARequestEndsASendWaitingForTheReply) {
    LoopbackReply reply;
    reply.stallBeforeHeaders = true;
    reply.body = "late";
    LoopbackServer server(Always(reply));
    os::HttpHandle session = PatientSession();
    os::HttpHandle connection = os::HttpConnect(session, "127.0.0.1", server.Port());
    os::HttpHandle request = os::HttpOpenRequest(connection, "POST", "/submit", 0);
    ASSERT_NE(request, os::kNoHttpHandle);

    std::atomic<bool> sent{true};
    std::atomic<uint32_t> error{0};
    std::thread worker([&] {
        sent = os::HttpSendRequest(request, nullptr, "a=1", 3);
        error = os::HttpGetLastError();
    });
    // The request reaches the server before the close, so the worker is already waiting.
    while (server.ConnectionCount() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(os::HttpCloseHandle(request));
    worker.join();

    EXPECT_FALSE(sent.load());
    EXPECT_TRUE(IsAbortError(error.load())) << os::HttpErrorText(error.load());
    // Closing again, as a worker does on its way out, is harmless.
    EXPECT_FALSE(os::HttpCloseHandle(request));
    os::HttpCloseHandle(connection);
    os::HttpCloseHandle(session);
}

TEST(HttpAbortTest, WorkersShareOneSessionWhileItIsReplaced) {
    LoopbackServer server([](const LoopbackRequest& request) {
        LoopbackReply reply;
        reply.body = request.Query() + std::string(50000, '.');
        reply.framing = LoopbackReply::Framing::kChunked;
        reply.pieceSize = 7000;
        return reply;
    });
    std::atomic<os::HttpHandle> session{os::HttpOpenSession("dedud")};
    constexpr int kWorkers = 8;
    std::atomic<int> good{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i) {
        workers.emplace_back([&, i] {
            std::string query = "n=" + std::to_string(i);
            std::string url = server.Url("/?" + query);
            Fetched fetched = test::FetchUrl(session.load(), url);
            if (fetched.error == os::kHttpInvalidHandle) {
                // What the engine does: reopen the root handle and try once more.
                fetched = test::FetchUrl(session.load(), url);
            }
            if (fetched.error == 0 && fetched.body == query + std::string(50000, '.')) ++good;
        });
    }
    os::HttpHandle old = session.exchange(os::HttpOpenSession("dedud"));
    os::HttpCloseHandle(old);
    for (std::thread& worker : workers) worker.join();
    EXPECT_EQ(good.load(), kWorkers);
    os::HttpCloseHandle(session.load());
}

}  // namespace
