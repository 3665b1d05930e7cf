/*
 * Runs whole HTTP fetches for the suites and gathers the outcome in a Fetched. FetchUrl opens and
 * sends in one call, while FetchVia goes through connection, request and send; both end in
 * FinishFetch, which reads the status, drains the body through ReadReply and closes the request.
 * Failures before the reply go through Failed, which must run before another client call replaces
 * the last error.
 */
#include "HttpTestSupport.h"

#include <cstdlib>
#include <vector>

namespace test {
namespace {

// The suites talk to their own servers on 127.0.0.1 only, never through a proxy that the
// machine's environment may name.
const bool kProxiesCleared = [] {
    // Runs during static initialization, before a test opens a session. Both spellings are cleared
    // because HTTP clients may look at either.
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        unsetenv(name);
    }
    return true;
}();

}  // namespace

void ReadReply(os::HttpHandle request, Fetched* fetched) {
    std::vector<char> piece(32768);
    for (;;) {
        uint32_t available = 0;
        if (!os::HttpQueryDataAvailable(request, &available)) {
            fetched->error = os::HttpGetLastError();
            return;
        }
        // A successful query with 0 bytes available marks the end of the reply.
        if (available == 0) return;
        while (available > 0) {
            // With 70000 bytes available, full reads take 32768, 32768 and 4464. A shorter read
            // just leaves more for the next turn.
            uint32_t wanted = available < piece.size() ? available : piece.size();
            uint32_t read = 0;
            if (!os::HttpReadFile(request, piece.data(), wanted, &read)) {
                fetched->error = os::HttpGetLastError();
                return;
            }
            fetched->body.append(piece.data(), read);
            available -= read;
        }
    }
}

namespace {

Fetched FinishFetch(os::HttpHandle request) {
    Fetched fetched;
    fetched.opened = true;
    os::HttpQueryStatusCode(request, &fetched.status);
    ReadReply(request, &fetched);
    os::HttpCloseHandle(request);
    return fetched;
}

Fetched Failed() {
    Fetched fetched;
    fetched.error = os::HttpGetLastError();
    return fetched;
}

}  // namespace

Fetched FetchUrl(os::HttpHandle session, const std::string& url, const char* headers, uint32_t flags) {
    os::HttpHandle request = os::HttpOpenUrl(session, url.c_str(), headers, flags);
    return request == os::kNoHttpHandle ? Failed() : FinishFetch(request);
}

Fetched FetchVia(os::HttpHandle session, uint16_t port, const char* verb, const char* path, const char* headers,
                 const std::string& body, uint32_t flags) {
    os::HttpHandle connection = os::HttpConnect(session, "127.0.0.1", port);
    if (connection == os::kNoHttpHandle) return Failed();
    os::HttpHandle request = os::HttpOpenRequest(connection, verb, path, flags);
    // Closing sets the last error too, so a refusal is read before it.
    const Fetched refused = Failed();
    os::HttpCloseHandle(connection);
    if (request == os::kNoHttpHandle) return refused;
    if (!os::HttpSendRequest(request, headers, body.data(), static_cast<uint32_t>(body.size()))) {
        Fetched fetched = Failed();
        os::HttpCloseHandle(request);
        return fetched;
    }
    return FinishFetch(request);
}

}  // namespace test
