/*
 * Turns numeric handles into live objects and passes request work on to an HttpTransfer. A session
 * makes one block of read-only settings, and connections and requests share it through shared
 * pointers, so a child does not depend on its parent staying open. The opening calls only check
 * arguments and register an object; traffic starts with HttpSendRequest, or with HttpOpenUrl,
 * which sends at once. Calls on a request look up the handle, take the request's lock, run one
 * transfer operation and record its result for the calling thread.
 */
#include "os/http/Http.h"

#include "os/http/HttpHandles.h"
#include "os/http/HttpLastError.h"
#include "os/http/HttpTransfer.h"
#include "os/http/HttpUrl.h"

#include <cstring>
#include <mutex>

namespace os {
namespace {

using namespace http_internal;

constexpr size_t kMaxAgentLength = 256;

class HttpSession : public HttpObject {
public:
    explicit HttpSession(std::shared_ptr<const HttpSettings> settings) : mSettings(std::move(settings)) {}
    std::shared_ptr<const HttpSettings> mSettings;
};

class HttpConnection : public HttpObject {
public:
    HttpConnection(std::shared_ptr<const HttpSettings> settings, std::string host, uint16_t port)
        : mSettings(std::move(settings)), mHost(std::move(host)), mPort(port) {}
    std::shared_ptr<const HttpSettings> mSettings;
    std::string mHost;
    uint16_t mPort;
};

// Abort does not take mCallMutex: a blocked call holds that lock for its whole duration, so an
// Abort that waited for it could not interrupt the call.
class HttpRequest : public HttpObject {
public:
    HttpRequest(std::shared_ptr<const HttpSettings> settings, std::string url, bool post, uint32_t flags)
        : mTransfer(std::move(settings), std::move(url), post, flags) {}

    void Abort() override { mTransfer.Abort(); }

    // Runs one call on the transfer; a second thread using the same request waits its turn.
    template <class Call>
    bool Use(Call call) {
        std::lock_guard<std::mutex> lock(mCallMutex);
        // The result is recorded on the thread that made the call, success included, so a good
        // call resets that thread's code to kHttpOk.
        HttpError error = call(mTransfer);
        SetLastHttpError(error);
        return error == kHttpOk;
    }

private:
    std::mutex mCallMutex;
    HttpTransfer mTransfer;
};

// Lets a bool function record its error and return false in one statement; functions returning a
// handle ignore the result and return kNoHttpHandle themselves.
bool Fail(HttpError error) {
    SetLastHttpError(error);
    return false;
}

// The agent text ends up in a header line, so control characters, CR and LF among them, are
// refused. Bytes are read as unsigned, which lets 0x80 and above through.
bool IsPrintableText(const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p < 0x20 || *p == 0x7F) return false;
    }
    return true;
}

template <class Call>
bool UseRequest(HttpHandle handle, Call call) {
    // This shared pointer keeps the request alive until the call ends, even if another thread
    // closes the handle meanwhile. A failed lookup has already set kHttpInvalidHandle.
    std::shared_ptr<HttpRequest> request = FindHttpObjectOf<HttpRequest>(handle);
    return request && request->Use(call);
}

}  // namespace

HttpHandle HttpOpenSession(const char* agent, const HttpSessionOptions& options) {
    if (!agent || std::strlen(agent) > kMaxAgentLength || !IsPrintableText(agent)) {
        Fail(kHttpBadArgument);
        return kNoHttpHandle;
    }
    auto settings = std::make_shared<HttpSettings>(HttpSettings{agent, options});
    SetLastHttpError(kHttpOk);
    return RegisterHttpObject(std::make_shared<HttpSession>(std::move(settings)));
}

HttpHandle HttpConnect(HttpHandle session, const char* host, uint16_t port) {
    std::shared_ptr<HttpSession> parent = FindHttpObjectOf<HttpSession>(session);
    if (!parent) return kNoHttpHandle;
    if (!IsValidHost(host)) {
        Fail(kHttpBadArgument);
        return kNoHttpHandle;
    }
    SetLastHttpError(kHttpOk);
    return RegisterHttpObject(std::make_shared<HttpConnection>(parent->mSettings, host, port));
}

HttpHandle HttpOpenRequest(HttpHandle connection, const char* verb, const char* path, uint32_t flags) {
    std::shared_ptr<HttpConnection> parent = FindHttpObjectOf<HttpConnection>(connection);
    if (!parent) return kNoHttpHandle;
    // The comparison is case sensitive, so "post" and "get" are refused like an unknown verb.
    bool post = verb && std::strcmp(verb, "POST") == 0;
    if (!verb || (!post && std::strcmp(verb, "GET") != 0)) {
        Fail(kHttpBadArgument);
        return kNoHttpHandle;
    }
    std::string url;
    HttpError error = BuildUrl((flags & kHttpFlagSecure) != 0, parent->mHost, parent->mPort, path, &url);
    if (error != kHttpOk) {
        Fail(error);
        return kNoHttpHandle;
    }
    SetLastHttpError(kHttpOk);
    return RegisterHttpObject(std::make_shared<HttpRequest>(parent->mSettings, std::move(url), post, flags));
}

bool HttpSetReplyLimit(HttpHandle request, uint64_t maxBytes) {
    return UseRequest(request, [&](HttpTransfer& t) { return t.SetReplyLimit(maxBytes); });
}

bool HttpSendRequest(HttpHandle request, const char* headers, const void* body, uint32_t bodyLength) {
    return UseRequest(request, [&](HttpTransfer& t) { return t.Send(headers, body, bodyLength); });
}

HttpHandle HttpOpenUrl(HttpHandle session, const char* url, const char* headers, uint32_t flags) {
    std::shared_ptr<HttpSession> parent = FindHttpObjectOf<HttpSession>(session);
    if (!parent) return kNoHttpHandle;
    std::string normalised;
    bool secure = false;
    HttpError error = NormaliseUrl(url, &normalised, &secure);
    if (error != kHttpOk) {
        Fail(error);
        return kNoHttpHandle;
    }
    // The scheme in the URL overrides the caller's secure bit and leaves the other flags as they
    // are: flags 3 with an http URL becomes 2, and flags 2 with an https URL becomes 3.
    flags = secure ? (flags | kHttpFlagSecure) : (flags & ~uint32_t{kHttpFlagSecure});
    HttpHandle request =
        RegisterHttpObject(std::make_shared<HttpRequest>(parent->mSettings, std::move(normalised), false, flags));
    if (HttpSendRequest(request, headers, nullptr, 0)) return request;
    // Closing the handle succeeds and sets the code to kHttpOk, so the send error is saved first
    // and put back afterwards.
    uint32_t sendError = HttpGetLastError();
    HttpCloseHandle(request);
    SetLastHttpError(static_cast<HttpError>(sendError));
    return kNoHttpHandle;
}

bool HttpQueryStatusCode(HttpHandle request, uint32_t* code) {
    if (!code) return Fail(kHttpBadArgument);
    return UseRequest(request, [&](HttpTransfer& t) { return t.StatusCode(code); });
}

bool HttpQueryDataAvailable(HttpHandle request, uint32_t* bytes) {
    if (!bytes) return Fail(kHttpBadArgument);
    return UseRequest(request, [&](HttpTransfer& t) { return t.Available(bytes); });
}

bool HttpReadFile(HttpHandle request, void* buffer, uint32_t size, uint32_t* bytesRead) {
    // A null buffer is accepted only together with size 0. These checks come before the handle
    // lookup, so a bad pointer gives kHttpBadArgument even on a closed handle.
    if (!bytesRead || (!buffer && size > 0)) return Fail(kHttpBadArgument);
    return UseRequest(request, [&](HttpTransfer& t) { return t.Read(buffer, size, bytesRead); });
}

bool HttpCloseHandle(HttpHandle handle) {
    // Works for sessions, connections and requests alike, since no kind is checked. Unregistering
    // also aborts the object, which ends a call blocked on it; closing the same handle twice fails
    // the second time.
    if (!UnregisterHttpObject(handle)) return Fail(kHttpInvalidHandle);
    SetLastHttpError(kHttpOk);
    return true;
}

}  // namespace os
