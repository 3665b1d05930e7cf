#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 for tests. It listens on an ephemeral port,
// answers each connection on a thread of its own with what the handler returns, and closes
// the connection after one reply. Replies can stall, stop early, go chunked or be large, so
// clients can be tested against slow, broken and hostile servers.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace test {

struct LoopbackRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The value of a header, names compared without case; "" when absent.
    std::string Header(std::string_view name) const;
    std::string Path() const;
    std::string Query() const;  // without the '?'
};

struct LoopbackReply {
    static constexpr size_t kNever = static_cast<size_t>(-1);
    enum class Framing { kLength, kChunked, kClose };

    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    Framing framing = Framing::kLength;
    size_t pieceSize = 16384;  // the body goes out in writes (chunks) of this size

    // Stalls until ReleaseStalls or Stop: before the status line, or after that many body
    // bytes. With closeAtStall the connection is closed there instead.
    bool stallBeforeHeaders = false;
    size_t stallAfterBytes = kNever;
    bool closeAtStall = false;

    // When not empty, sent as it is in place of everything above.
    std::string raw;
};

// The handler runs on the connection's thread, so several may run at once.
class LoopbackServer {
public:
    using Handler = std::function<LoopbackReply(const LoopbackRequest&)>;

    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // False when the socket could not be set up; Port is then 0.
    bool IsListening() const { return mPort != 0; }
    uint16_t Port() const { return mPort; }
    std::string Url(std::string_view target) const;

    // Lets every stalled reply, and every later one, go on.
    void ReleaseStalls();
    // Ends every connection and joins every thread; called by the destructor.
    void Stop();

    int ConnectionCount() const { return mConnections.load(); }

private:
    void AcceptLoop();
    void Serve(int socket);
    bool ReadRequest(int socket, LoopbackRequest* request);
    bool SendReply(int socket, const LoopbackReply& reply);
    bool SendAll(int socket, std::string_view data);
    // No test waits on a connection longer than this, even when the client under test is broken.
    static constexpr int kSafetyMs = 20000;
    // -1 waits until the server stops.
    bool WaitReadable(int socket, int timeoutMs = kSafetyMs);
    // True when the reply should go on, false when the server is stopping.
    bool Stall();

    Handler mHandler;
    int mListener = -1;
    int mWakePipe[2] = {-1, -1};
    uint16_t mPort = 0;
    std::atomic<int> mConnections{0};
    std::thread mAcceptThread;

    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mStalledReleased = false;
    bool mStopping = false;
    std::vector<std::thread> mWorkers;
};

}  // namespace test
