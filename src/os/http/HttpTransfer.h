#pragma once
// One HTTP exchange driven by libcurl on the calling thread. The reply is kept in a small
// buffer ahead of the reader: when the reader falls behind, the transfer pauses instead of
// buffering the rest, so a large reply never has to fit in memory.

#include "os/http/Http.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace os::http_internal {

// What a session hands down to every request made through it.
struct HttpSettings {
    std::string agent;
    HttpSessionOptions options;
};

class HttpTransfer {
public:
    HttpTransfer(std::shared_ptr<const HttpSettings> settings, std::string url, bool post, uint32_t flags);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    HttpError SetReplyLimit(uint64_t maxBytes);
    HttpError Send(const char* headers, const void* body, uint32_t bodyLength);
    HttpError StatusCode(uint32_t* code) const;
    HttpError Available(uint32_t* bytes);
    HttpError Read(void* buffer, uint32_t size, uint32_t* bytesRead);

    // Safe from any thread while another is blocked in a call above.
    void Abort();

private:
    HttpError Configure(const char* headers, const void* body, uint32_t bodyLength);
    // Runs the transfer until `ready` holds, the transfer ends or the request is aborted.
    template <class Ready>
    HttpError DriveUntil(Ready ready);
    HttpError Step();
    void Resume();
    HttpError Result() const;
    size_t Buffered() const { return mBuffer.size() - mReadOffset; }

    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnBody(char* data, size_t size, size_t count, void* self);
    size_t TakeHeader(const char* data, size_t length);
    size_t TakeBody(const char* data, size_t length);

    std::shared_ptr<const HttpSettings> mSettings;
    std::string mUrl;
    bool mPost;
    uint32_t mFlags;
    uint64_t mReplyLimit;

    // Made in the constructor and never changed, so Abort may use mMulti from any thread.
    CURLM* mMulti = nullptr;
    CURL* mEasy = nullptr;
    curl_slist* mHeaderList = nullptr;

    bool mSent = false;
    bool mHeadersDone = false;
    bool mFinished = false;
    bool mPaused = false;
    bool mLimitHit = false;
    bool mOutOfMemory = false;
    bool mHeadersTooLarge = false;
    size_t mHeaderBytes = 0;
    CURLcode mCurlResult = CURLE_OK;
    HttpError mFailure = kHttpOk;  // a failure of our own rather than of the transfer
    uint32_t mStatus = 0;
    uint32_t mBlockStatus = 0;
    bool mBlockHasLocation = false;

    std::string mBuffer;
    size_t mReadOffset = 0;
    uint64_t mReceived = 0;

    std::atomic<bool> mAborted{false};
};

}  // namespace os::http_internal
