/*
 * Runs one HTTP exchange on a curl easy handle inside its own multi handle, driven by whichever
 * thread calls in. Send configures the handle and drives it until the reply's headers are
 * complete; Available and Read drive it further until body bytes are buffered or the exchange
 * ends. curl hands data back through callbacks that run inside those same calls, so no background
 * thread is involved. A full buffer pauses the transfer until the reader has caught up. Failures
 * are stored and reported once the buffered bytes have been read, while an abort takes effect
 * first.
 */
#include "os/http/HttpTransfer.h"

#include "os/http/HttpHeaders.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <string_view>

namespace os::http_internal {
namespace {

// Reply bytes held ahead of the reader before the transfer pauses.
constexpr size_t kMaxBuffered = 256 * 1024;
// Header bytes accepted over all the replies of one exchange, redirects included.
constexpr size_t kMaxHeaderBytes = 256 * 1024;
// Longest wait in one poll; curl's own timers and a wake-up from Abort end it sooner.
constexpr int kPollMs = 250;

void EnsureCurlReady() {
    static std::once_flag once;
    // Requests may be created on several threads at once, and curl's global setup must run just
    // once before the first handle is made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Only the text is lowered, so the prefix must be passed in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// "HTTP/1.1 404 Not Found" gives 404; anything malformed gives 0.
uint32_t ParseStatusLine(std::string_view line) {
    size_t blank = line.find(' ');
    // The three digits need positions blank + 1 to blank + 3. In "HTTP/1.1 404" the blank is at 8,
    // so a length of 12 is just enough.
    if (blank == std::string_view::npos || line.size() < blank + 4) return 0;
    uint32_t code = 0;
    for (size_t i = blank + 1; i < blank + 4; ++i) {
        if (line[i] < '0' || line[i] > '9') return 0;
        code = code * 10 + static_cast<uint32_t>(line[i] - '0');
    }
    return code;
}

HttpError MapCurlResult(CURLcode code) {
    switch (code) {
        case CURLE_OK: return kHttpOk;
        case CURLE_URL_MALFORMAT: return kHttpBadUrl;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return kHttpResolveFailed;
        case CURLE_COULDNT_CONNECT: return kHttpConnectFailed;
        case CURLE_OPERATION_TIMEDOUT: return kHttpTimeout;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_CLIENTCERT:
        case CURLE_USE_SSL_FAILED: return kHttpTlsFailed;
        case CURLE_TOO_MANY_REDIRECTS: return kHttpTooManyRedirects;
        case CURLE_FILESIZE_EXCEEDED: return kHttpReplyTooLarge;
        case CURLE_SEND_ERROR: return kHttpSendFailed;
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING: return kHttpReceiveFailed;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
        case CURLE_HTTP3:
        case CURLE_BAD_CONTENT_ENCODING: return kHttpProtocolError;
        case CURLE_OUT_OF_MEMORY: return kHttpOutOfMemory;
        default: return kHttpTransferFailed;
    }
}

}  // namespace

HttpTransfer::HttpTransfer(std::shared_ptr<const HttpSettings> settings, std::string url, bool post, uint32_t flags)
    : mSettings(std::move(settings)),
      mUrl(std::move(url)),
      mPost(post),
      mFlags(flags),
      mReplyLimit(mSettings->options.maxReplyBytes) {
    // Global setup has to come before the two handles. Either may come back null; a constructor
    // has no error to return, so Configure reports that as kHttpOutOfMemory.
    EnsureCurlReady();
    mMulti = curl_multi_init();
    mEasy = curl_easy_init();
}

HttpTransfer::~HttpTransfer() {
    // curl wants the easy handle detached before either handle is cleaned up. The header list goes
    // last because the easy handle refers to it without copying.
    if (mMulti && mEasy) curl_multi_remove_handle(mMulti, mEasy);
    if (mEasy) curl_easy_cleanup(mEasy);
    if (mMulti) curl_multi_cleanup(mMulti);
    curl_slist_free_all(mHeaderList);
}

HttpError HttpTransfer::SetReplyLimit(uint64_t maxBytes) {
    // Configure reads the limit while sending, so a later change would not reach curl's own size
    // check.
    if (mSent) return kHttpBadArgument;
    mReplyLimit = maxBytes;
    return kHttpOk;
}

HttpError HttpTransfer::Send(const char* headers, const void* body, uint32_t bodyLength) {
    if (mSent) return kHttpBadArgument;
    if (!mPost && body && bodyLength > 0) return kHttpBadArgument;
    // Set before anything can fail, so an object carries out one exchange at most. If configuring
    // fails, the stored error is what later Read and Available calls return.
    mSent = true;
    HttpError error = Configure(headers, body, bodyLength);
    if (error != kHttpOk) {
        mFailure = error;
        mFinished = true;
        return error;
    }
    return DriveUntil([this] { return mHeadersDone; });
}

HttpError HttpTransfer::Configure(const char* headers, const void* body, uint32_t bodyLength) {
    if (!mMulti || !mEasy) return kHttpOutOfMemory;
    HttpError error = AppendHeaderLines(headers, &mHeaderList);
    if (error != kHttpOk) return error;
    // curl would otherwise hold back a larger body for a second waiting on "100 Continue".
    if (mPost) error = AppendHeaderLines("Expect:", &mHeaderList);
    if (error == kHttpOk && (mFlags & kHttpFlagNoCache)) {
        error = AppendHeaderLines("Pragma: no-cache\r\nCache-Control: no-cache", &mHeaderList);
    }
    if (error != kHttpOk) return error;

    const HttpSessionOptions& options = mSettings->options;
    bool ok = true;
    // After the first option that fails, the remaining ones are skipped; the single check of ok
    // below then covers them all.
    auto set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(mEasy, option, value) == CURLE_OK; };
    set(CURLOPT_URL, mUrl.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    // A secure request never goes on in plain text because a server redirected it.
    bool secure = mUrl.compare(0, 8, "https://") == 0;
    set(CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    set(CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L);
    set(CURLOPT_MAXREDIRS, static_cast<long>(options.maxRedirects));
    set(CURLOPT_USERAGENT, mSettings->agent.c_str());
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutMs));
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(options.totalTimeoutMs));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    // With a bundle given, the certificate directory is switched off too, so trust comes from that
    // bundle and not from curl's default directory.
    if (!options.caBundlePath.empty()) {
        set(CURLOPT_CAINFO, options.caBundlePath.c_str());
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    if (mReplyLimit > 0) {
        // Refuses a reply whose announced length is already too large; TakeBody counts the rest.
        set(CURLOPT_MAXFILESIZE_LARGE,
            static_cast<curl_off_t>(std::min<uint64_t>(mReplyLimit, std::numeric_limits<curl_off_t>::max())));
    }
    set(CURLOPT_HTTPHEADER, mHeaderList);
    set(CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
    set(CURLOPT_HEADERDATA, this);
    set(CURLOPT_WRITEFUNCTION, &HttpTransfer::OnBody);
    set(CURLOPT_WRITEDATA, this);
    // The size must be set before COPYPOSTFIELDS, because curl copies that many bytes, zero bytes
    // included. The copy means the caller's buffer need not outlive Send. A null body is posted as
    // an empty one.
    if (mPost) {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? bodyLength : 0));
        set(CURLOPT_COPYPOSTFIELDS, body ? static_cast<const char*>(body) : "");
    } else {
        set(CURLOPT_HTTPGET, 1L);
    }
    if (!ok) return kHttpTransferFailed;
    // Comes last, when the handle is fully set up; the first Step after this starts the transfer.
    if (curl_multi_add_handle(mMulti, mEasy) != CURLM_OK) return kHttpTransferFailed;
    return kHttpOk;
}

HttpError HttpTransfer::StatusCode(uint32_t* code) const {
    // Does not wait or drive the transfer. Once the headers are in, the status stays readable even
    // if the body fails later.
    if (!mHeadersDone) return kHttpBadArgument;
    *code = mStatus;
    return kHttpOk;
}

HttpError HttpTransfer::Available(uint32_t* bytes) {
    if (!mSent) return kHttpBadArgument;
    HttpError error = DriveUntil([this] { return Buffered() > 0; });
    // A clean end of the reply also gives kHttpOk, with nothing buffered, so the count becomes 0
    // and tells the caller that the reply is complete.
    if (error != kHttpOk) return error;
    *bytes = static_cast<uint32_t>(std::min<size_t>(Buffered(), UINT32_MAX));
    return kHttpOk;
}

HttpError HttpTransfer::Read(void* buffer, uint32_t size, uint32_t* bytesRead) {
    if (!mSent) return kHttpBadArgument;
    *bytesRead = 0;
    if (size == 0) return kHttpOk;
    HttpError error = DriveUntil([this] { return Buffered() > 0; });
    if (error != kHttpOk) return error;
    size_t count = std::min<size_t>(Buffered(), size);
    std::memcpy(buffer, mBuffer.data() + mReadOffset, count);
    mReadOffset += count;
    // Reading moves an offset instead of shifting the remaining bytes. With 100 bytes buffered and
    // a size of 60, the first read copies 60 and leaves the offset at 60; the second copies 40,
    // reaches 100 and empties the buffer.
    if (mReadOffset == mBuffer.size()) {
        mBuffer.clear();
        mReadOffset = 0;
    }
    *bytesRead = static_cast<uint32_t>(count);
    return kHttpOk;
}

void HttpTransfer::Abort() {
    // Runs on the closing thread while another may be inside curl, so it touches only the atomic
    // flag and curl_multi_wakeup, which curl allows from other threads. The flag is set first so
    // that the woken loop sees it.
    mAborted.store(true);
    if (mMulti) curl_multi_wakeup(mMulti);
}

// Drives the transfer on the calling thread until the condition holds, the exchange ends or the
// request is aborted. The order of the tests matters: abort wins over waiting data, and waiting
// data wins over a stored failure. A finished transfer that never meets the condition returns its
// final result, which is kHttpOk after a complete reply.
template <class Ready>
HttpError HttpTransfer::DriveUntil(Ready ready) {
    for (;;) {
        if (mAborted.load()) return kHttpCancelled;
        // Bytes that arrived before a failure are handed out before the failure is.
        if (ready()) return kHttpOk;
        if (mFinished) return Result();
        // Reaching this point from Read or Available means the buffer is empty, so a paused
        // transfer has room again.
        Resume();
        HttpError error = Step();
        if (error != kHttpOk) return error;
        // Goes back to the tests before polling; otherwise data that has just arrived could sit
        // unread for up to kPollMs.
        if (mFinished || ready() || mAborted.load()) continue;
        if (curl_multi_poll(mMulti, nullptr, 0, kPollMs, nullptr) != CURLM_OK) {
            mFailure = kHttpTransferFailed;
            mFinished = true;
        }
    }
}

void HttpTransfer::Resume() {
    if (!mPaused) return;
    // Cleared before the call into curl, because TakeBody may run inside it and pause again.
    // Clearing it afterwards would lose that new pause, and the transfer would never be resumed.
    mPaused = false;
    // May deliver the held-back piece at once, through TakeBody.
    curl_easy_pause(mEasy, CURLPAUSE_CONT);
}

HttpError HttpTransfer::Step() {
    int running = 0;
    CURLMcode code = curl_multi_perform(mMulti, &running);
    if (code != CURLM_OK) {
        // The failure is stored rather than returned, so DriveUntil can still hand out bytes that
        // are already buffered.
        mFailure = code == CURLM_OUT_OF_MEMORY ? kHttpOutOfMemory : kHttpTransferFailed;
        mFinished = true;
        return kHttpOk;
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(mMulti, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        mFinished = true;
        // The result is copied now because curl's message is only valid until the next call on the
        // handles.
        mCurlResult = message->data.result;
        // A reply that curl did not follow although it looked like a redirect.
        if (mCurlResult == CURLE_OK && !mHeadersDone) {
            mHeadersDone = true;
            mStatus = mBlockStatus;
        }
    }
    return kHttpOk;
}

// Picks the most specific reason for the end of the exchange. When a callback refuses data, curl
// only reports a write error, which would map to kHttpTransferFailed, so the flags set by the
// callbacks are tested before curl's own code.
HttpError HttpTransfer::Result() const {
    if (mAborted.load()) return kHttpCancelled;
    if (mFailure != kHttpOk) return mFailure;
    if (mLimitHit) return kHttpReplyTooLarge;
    if (mOutOfMemory) return kHttpOutOfMemory;
    if (mHeadersTooLarge) return kHttpProtocolError;
    bool redirecting = mBlockStatus >= 300 && mBlockStatus < 400 && mBlockHasLocation;
    switch (mCurlResult) {
        // Both a redirect to a scheme we do not speak and a reply in no known protocol.
        case CURLE_UNSUPPORTED_PROTOCOL: return redirecting ? kHttpSchemeRefused : kHttpProtocolError;
        // curl's answer to a header line too long to hold.
        case CURLE_OUT_OF_MEMORY: return mHeadersDone ? kHttpOutOfMemory : kHttpProtocolError;
        default: return MapCurlResult(mCurlResult);
    }
}

// curl calls plain functions, so the object travels as the user pointer. Returning a different
// count from the one received makes curl stop the transfer.
size_t HttpTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
    return static_cast<HttpTransfer*>(self)->TakeHeader(data, size * count);
}

size_t HttpTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
    return static_cast<HttpTransfer*>(self)->TakeBody(data, size * count);
}

size_t HttpTransfer::TakeHeader(const char* data, size_t length) {
    if (mAborted.load()) return 0;
    mHeaderBytes += length;
    if (mHeaderBytes > kMaxHeaderBytes) {
        mHeadersTooLarge = true;
        return 0;
    }
    std::string_view line(data, length);
    if (line.substr(0, 5) == "HTTP/") {
        // Each status line starts a new block, so a Location from an earlier redirect must not
        // carry over to the next reply.
        mBlockStatus = ParseStatusLine(line);
        mBlockHasLocation = false;
    } else if (line == "\r\n" || line == "\n") {
        // The end of one reply's headers; a redirect that curl follows is not the reply.
        bool redirect =
            mBlockStatus >= 300 && mBlockStatus < 400 && mBlockHasLocation && mSettings->options.maxRedirects > 0;
        // Interim replies below 200 are passed over. With redirects allowed, a 302 with a Location
        // is skipped and the 200 after it becomes the status; with maxRedirects 0 the 302 itself
        // is the reply. Once set, the status is not replaced by later header lines.
        if (!mHeadersDone && mBlockStatus >= 200 && !redirect) {
            mHeadersDone = true;
            mStatus = mBlockStatus;
        }
    } else if (StartsWithNoCase(line, "location:")) {
        mBlockHasLocation = true;
    }
    return length;
}

size_t HttpTransfer::TakeBody(const char* data, size_t length) {
    if (mAborted.load()) return 0;
    // curl skips the bodies of redirects it follows, so body bytes belong to the reply.
    if (!mHeadersDone) {
        mHeadersDone = true;
        mStatus = mBlockStatus;
    }
    // Counts body bytes as they arrive, which covers replies that announce no length. With a limit
    // of 1000 and 900 received, a piece of 100 is accepted, while one of 101 fails and none of it
    // is stored.
    if (mReplyLimit > 0 && mReceived + length > mReplyLimit) {
        mLimitHit = true;
        return 0;
    }
    // Tested before appending, so the buffer can exceed kMaxBuffered by up to one piece. The
    // refused piece is not counted in mReceived, because curl keeps it and delivers it again after
    // Resume.
    if (Buffered() >= kMaxBuffered) {
        mPaused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // curl's C code calls this function, so an allocation failure must not leave it as an
    // exception; it becomes a flag that Result reads.
    try {
        mBuffer.append(data, length);
    } catch (const std::bad_alloc&) {
        mOutOfMemory = true;
        return 0;
    }
    mReceived += length;
    return length;
}

}  // namespace os::http_internal
