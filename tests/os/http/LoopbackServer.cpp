#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace test {
namespace {

// Limits the connections over the server's whole life, not those open at once: AcceptLoop counts
// up and Serve does not count down.
constexpr int kMaxConnections = 64;
// Room for the longest request line a client test sends (URLs of several hundred KB).
constexpr size_t kMaxHead = 1024 * 1024;
constexpr size_t kMaxBody = 4 * 1024 * 1024;

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool ParseHead(std::string_view head, LoopbackRequest* request) {
    size_t lineEnd = head.find("\r\n");
    std::string_view line = head.substr(0, lineEnd);
    // The target is what lies between the first and the last blank. In "GET /a HTTP/1.1" these are
    // at 3 and 6, which gives "/a"; a line with fewer than two blanks is refused.
    size_t first = line.find(' ');
    size_t second = line.rfind(' ');
    if (first == std::string_view::npos || second == first) return false;
    request->method = std::string(line.substr(0, first));
    request->target = std::string(line.substr(first + 1, second - first - 1));
    while (lineEnd != std::string_view::npos) {
        size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        std::string_view field = head.substr(start, lineEnd - start);
        // The head passed in ends with the CRLF of its last line, so the final turn finds an empty
        // field and stops.
        if (field.empty()) break;
        size_t colon = field.find(':');
        if (colon == std::string_view::npos) return false;
        std::string_view value = field.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        request->headers.emplace_back(std::string(field.substr(0, colon)), std::string(value));
    }
    return true;
}

}  // namespace

std::string LoopbackRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (EqualNoCase(key, name)) return value;
    }
    return "";
}

std::string LoopbackRequest::Path() const { return target.substr(0, target.find('?')); }

// A target without "?" and one that ends in "?" both give "".
std::string LoopbackRequest::Query() const {
    size_t mark = target.find('?');
    return mark == std::string::npos ? "" : target.substr(mark + 1);
}

// A failed step returns before the accept thread starts, and Stop copes with that by joining only
// a thread that exists. The thread comes last, when listener, port and wake pipe are ready for it.
LoopbackServer::LoopbackServer(Handler handler) : mHandler(std::move(handler)) {
    if (pipe2(mWakePipe, O_CLOEXEC) != 0) return;
    mListener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (mListener < 0) return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (bind(mListener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(mListener, 16) != 0 ||
        getsockname(mListener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return;
    }
    mPort = ntohs(address.sin_port);
    mAcceptThread = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    // The threads poll the descriptors closed below, so they have to be finished first.
    Stop();
    if (mListener >= 0) close(mListener);
    for (int fd : mWakePipe) {
        if (fd >= 0) close(fd);
    }
}

std::string LoopbackServer::Url(std::string_view target) const {
    return "http://127.0.0.1:" + std::to_string(mPort) + std::string(target);
}

void LoopbackServer::ReleaseStalls() {
    std::lock_guard<std::mutex> lock(mMutex);
    // Stays set, so a stall that begins after the release passes at once.
    mStalledReleased = true;
    mChanged.notify_all();
}

void LoopbackServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mStopping) return;
        mStopping = true;
        mChanged.notify_all();
    }
    if (mWakePipe[1] >= 0) {
        char byte = 1;
        // The pipe is never read, so every later poll of it wakes at once.
        [[maybe_unused]] ssize_t written = write(mWakePipe[1], &byte, 1);
    }
    // The accept thread is joined first, because until then it can still add workers. The joins
    // happen outside the lock, which that thread and stalled workers need in order to finish.
    if (mAcceptThread.joinable()) mAcceptThread.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        workers.swap(mWorkers);
    }
    for (std::thread& worker : workers) worker.join();
}

void LoopbackServer::AcceptLoop() {
    // The listener waits as long as the server stands (Stop wakes it): a test may first need
    // the server after a long while, as a game played to its end before it sends its score.
    while (WaitReadable(mListener, -1)) {
        int connection = accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        std::lock_guard<std::mutex> lock(mMutex);
        if (mStopping || mConnections.load() >= kMaxConnections) {
            close(connection);
            continue;
        }
        ++mConnections;
        mWorkers.emplace_back([this, connection] { Serve(connection); });
    }
}

void LoopbackServer::Serve(int socket) {
    LoopbackRequest request;
    // The handler runs on this worker's thread, so it must cope with being called from several at
    // once. A request that cannot be read gets no reply, only the close.
    if (ReadRequest(socket, &request)) SendReply(socket, mHandler(request));
    close(socket);
}

bool LoopbackServer::WaitReadable(int socket, int timeoutMs) {
    pollfd fds[2] = {{socket, POLLIN, 0}, {mWakePipe[0], POLLIN, 0}};
    for (;;) {
        int ready = poll(fds, 2, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        // A wake-up wins over data on the socket. Any event on the socket counts as readable,
        // including hang-ups and errors, which the next recv then reports. A timeout gives false.
        return ready > 0 && !(fds[1].revents & POLLIN) && fds[0].revents != 0;
    }
}

bool LoopbackServer::ReadRequest(int socket, LoopbackRequest* request) {
    std::string data;
    size_t headEnd = std::string::npos;
    size_t bodyLength = 0;
    char piece[4096];
    for (;;) {
        if (headEnd == std::string::npos) {
            headEnd = data.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                // Keeps the first CRLF of the four-byte end mark, which closes the last header
                // line. For "GET / HTTP/1.1\r\nA: b\r\n\r\n" the mark is at 20, the head passed on
                // has 22 bytes and the body starts at 24.
                if (!ParseHead(std::string_view(data).substr(0, headEnd + 2), request)) {
                    return false;
                }
                std::string length = request->Header("Content-Length");
                char* end = nullptr;
                // A missing header gives "", which parses as 0 and leaves `end` at the terminator,
                // so such a request has no body. A value like "12x" is refused.
                bodyLength = std::strtoul(length.c_str(), &end, 10);
                if (*end != '\0' || bodyLength > kMaxBody) return false;
                headEnd += 4;
            } else if (data.size() > kMaxHead) {
                return false;
            }
        }
        if (headEnd != std::string::npos && data.size() >= headEnd + bodyLength) {
            request->body = data.substr(headEnd, bodyLength);
            return true;
        }
        if (!WaitReadable(socket)) return false;
        ssize_t count = recv(socket, piece, sizeof piece, 0);
        if (count <= 0) return false;
        data.append(piece, static_cast<size_t>(count));
    }
}

// True means carry on with the reply, after a release or once kSafetyMs has passed; false means
// the server is stopping.
bool LoopbackServer::Stall() {
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait_for(lock, std::chrono::milliseconds(kSafetyMs), [this] { return mStalledReleased || mStopping; });
    return !mStopping;
}

bool LoopbackServer::SendReply(int socket, const LoopbackReply& reply) {
    // Raw bytes go out exactly as given, without status line, framing or stalls, which allows for
    // malformed replies.
    if (!reply.raw.empty()) return SendAll(socket, reply.raw);
    // With closeAtStall the connection is dropped at the point where it would otherwise stall.
    if (reply.stallBeforeHeaders && (reply.closeAtStall || !Stall())) return false;

    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    if (reply.framing == LoopbackReply::Framing::kLength) {
        head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    } else if (reply.framing == LoopbackReply::Framing::kChunked) {
        head += "Transfer-Encoding: chunked\r\n";
    }
    head += "Connection: close\r\n\r\n";
    if (!SendAll(socket, head)) return false;

    bool chunked = reply.framing == LoopbackReply::Framing::kChunked;
    // A piece size of 0 would make no progress, so it counts as 1.
    size_t piece = reply.pieceSize > 0 ? reply.pieceSize : 1;
    size_t sent = 0;
    while (sent < reply.body.size()) {
        if (sent == reply.stallAfterBytes && (reply.closeAtStall || !Stall())) return false;
        size_t count = std::min(piece, reply.body.size() - sent);
        // Cuts the piece so that `sent` lands exactly on the stall point. With a 10-byte body,
        // pieces of 4 and a stall after 6, it sends 4 and 2, stalls, then sends 4. A stall point
        // at or past the body's end has no effect.
        if (reply.stallAfterBytes > sent) count = std::min(count, reply.stallAfterBytes - sent);
        std::string_view part = std::string_view(reply.body).substr(sent, count);
        if (chunked) {
            char size[32];
            // Chunk sizes are written in hex, so 255 bytes are announced as "ff".
            std::snprintf(size, sizeof size, "%zx\r\n", count);
            if (!SendAll(socket, size) || !SendAll(socket, part) || !SendAll(socket, "\r\n")) {
                return false;
            }
        } else if (!SendAll(socket, part)) {
            return false;
        }
        sent += count;
    }
    // The zero-length chunk ends a chunked body. Without it the client would take the reply as cut
    // off.
    return !chunked || SendAll(socket, "0\r\n\r\n");
}

bool LoopbackServer::SendAll(int socket, std::string_view data) {
    while (!data.empty()) {
        pollfd fds[2] = {{socket, POLLOUT, 0}, {mWakePipe[0], POLLIN, 0}};
        int ready = poll(fds, 2, kSafetyMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || (fds[1].revents & POLLIN)) return false;
        // MSG_NOSIGNAL turns a client that has left into an error instead of a SIGPIPE that would
        // end the test program. MSG_DONTWAIT sends only what fits now, so the thread goes back to
        // poll, where it notices Stop.
        ssize_t count = send(socket, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (count <= 0) return false;
        data.remove_prefix(static_cast<size_t>(count));
    }
    return true;
}

}  // namespace test
