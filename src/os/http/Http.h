#pragma once
// Blocking HTTP and HTTPS requests for the engine's request workers.
//
// The shape is handle based: a session (root) handle carries the agent name and the limits,
// a connection handle names a host and port, a request handle is one exchange. Every call
// blocks the calling thread; a request's calls are made from one thread at a time, normally
// the request's own worker. Any thread may close any handle: closing a request while another
// thread is blocked in one of its calls makes that call return promptly with
// kHttpCancelled. Handles are numbers that are never reused within a run, so closing or
// using a handle that is already closed is safe and fails with kHttpInvalidHandle.
//
// The reply is streamed: QueryDataAvailable and Read return as soon as some bytes have
// arrived, and only a bounded amount is held ahead of the reader.
//
// Failing calls return false (or kNoHttpHandle) and leave a code for HttpGetLastError on
// the calling thread. Nothing is logged here: a URL's query may carry a password, so the
// caller decides what is safe to write.

#include <cstddef>
#include <cstdint>
#include <string>

namespace os {

using HttpHandle = uint64_t;
constexpr HttpHandle kNoHttpHandle = 0;

enum HttpError : uint32_t {
    kHttpOk = 0,
    // The engine reopens its root handle once when it sees this value.
    kHttpInvalidHandle = 6,
    kHttpBadArgument = 100,
    kHttpBadUrl,
    kHttpSchemeRefused,  // only http and https are spoken, also when redirected
    kHttpResolveFailed,
    kHttpConnectFailed,
    kHttpTimeout,
    kHttpTlsFailed,  // handshake or certificate verification
    kHttpTooManyRedirects,
    kHttpReplyTooLarge,
    kHttpCancelled,  // the request handle was closed during the call
    kHttpSendFailed,
    kHttpReceiveFailed,  // includes a reply cut short
    kHttpProtocolError,
    kHttpOutOfMemory,
    kHttpTransferFailed,  // anything else
    kHttpUrlTooLong,      // longer than kHttpMaxUrlLength
};

// The longest URL a request takes, query included. Far above anything the engine builds (a
// hiscore submission carries a whole score document in its query); the library below us
// refuses input from 8,000,000 bytes on, and this limit keeps that refusal one we can name.
constexpr size_t kHttpMaxUrlLength = 4u << 20;

struct HttpSessionOptions {
    uint32_t connectTimeoutMs = 15000;
    // The whole exchange, headers and body; 0 means no limit.
    uint32_t totalTimeoutMs = 120000;
    uint32_t maxRedirects = 5;
    // Bytes of reply body a request accepts before it fails; 0 means no limit.
    uint64_t maxReplyBytes = 64u << 20;
    // Certificates trusted for HTTPS; empty means the system's bundle.
    std::string caBundlePath;
};

enum HttpRequestFlag : uint32_t {
    kHttpFlagSecure = 1,   // HTTPS for HttpOpenRequest; HttpOpenUrl follows the URL's scheme
    kHttpFlagNoCache = 2,  // asks caches between us and the server not to answer
};

// The root handle. `agent` is sent as the User-Agent of every request made through it.
HttpHandle HttpOpenSession(const char* agent, const HttpSessionOptions& options = {});

// Names a server; no network traffic yet. Port 0 means 443 for secure requests, else 80.
HttpHandle HttpConnect(HttpHandle session, const char* host, uint16_t port);

// Prepares one exchange on a connection; no network traffic yet. `verb` is "GET" or "POST";
// `path` starts with '/' and may carry a query.
HttpHandle HttpOpenRequest(HttpHandle connection, const char* verb, const char* path, uint32_t flags);

// Lowers or raises the reply size limit of a request before it is sent; 0 means no limit.
bool HttpSetReplyLimit(HttpHandle request, uint64_t maxBytes);

// Sends the request and waits until the reply's status and headers are in (redirects
// followed). `headers` holds "Name: value" lines separated by CR LF, or is null. A body is
// allowed for POST only.
bool HttpSendRequest(HttpHandle request, const char* headers, const void* body, uint32_t bodyLength);

// A GET of an absolute http or https URL in one call: open and send. The handle exists only
// once the reply has started, so a worker that must be stoppable while it connects uses
// HttpConnect, HttpOpenRequest and HttpSendRequest instead.
HttpHandle HttpOpenUrl(HttpHandle session, const char* url, const char* headers, uint32_t flags);

// The status code of the final reply, once sent.
bool HttpQueryStatusCode(HttpHandle request, uint32_t* code);

// Waits until reply bytes are ready and gives their count; 0 means the reply is complete.
bool HttpQueryDataAvailable(HttpHandle request, uint32_t* bytes);

// Waits until reply bytes are ready and copies up to `size` of them; 0 bytes read means the
// reply is complete.
bool HttpReadFile(HttpHandle request, void* buffer, uint32_t size, uint32_t* bytesRead);

// Closes any handle from any thread. Requests made through a session or connection keep
// working after their parent is closed.
bool HttpCloseHandle(HttpHandle handle);

// The code of the calling thread's last failed call.
uint32_t HttpGetLastError();

// A short fixed text for a code, safe to log.
const char* HttpErrorText(uint32_t error);

}  // namespace os
