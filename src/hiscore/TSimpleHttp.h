#pragma once
// The engine's small HTTP client: set a URL, add parameters, start, then poll the status
// from the main thread until the reply is complete and read it as one text. Each request
// runs on a worker thread of its own (see THttpRequest).

#include "core/TString.h"

#include <cstdint>

class THttpRequest;

class TSimpleHttp {
public:
    // Bytes of reply a request accepts unless SetReplyLimit says otherwise; a larger reply
    // fails the request.
    static constexpr uint32_t kDefaultReplyLimit = 8u << 20;

    TSimpleHttp() = default;
    // Releases the current request without waiting for it.
    virtual ~TSimpleHttp();
    TSimpleHttp(const TSimpleHttp&) = delete;
    TSimpleHttp& operator=(const TSimpleHttp&) = delete;

    // Starts a new request description and releases the current request. With an output
    // path (a file-layer name) a successful reply is written there instead of kept.
    void SetUrl(const char* url, bool post, const char* outputPath = nullptr);
    // GET: appended to the URL's query; POST: to the form body. The value is URL-escaped,
    // the name is taken as it is.
    void AddParam(const char* name, const char* value);
    void AddParamInt(const char* name, int value);
    // Flag bit 0 (THttpRequest::kFlagNoCache): no cached reply. Releases the current
    // request and makes the new one current.
    THttpRequest* Start(int flags);

    // 0 running, 1 complete, 2 failed (also when nothing was started), 3 the output file
    // could not be written.
    int GetStatus() const;
    // The reply text once complete, else null; valid until the next SetUrl, Start or the
    // destructor.
    const char* GetData() const;

    // Waits for the workers of every request let go of so far (they stop at once); the
    // program calls it before it ends so no worker is cut off mid-way.
    static void WaitForReleasedRequests();

    // Applies to requests started afterwards; 0 means no limit.
    void SetReplyLimit(uint32_t bytes) { mReplyLimit = bytes; }

private:
    void ReleaseRequest();

    TString mUrl;
    TString mOutputPath;
    TString mFormBody;
    bool mFirstParam = false;
    bool mPost = false;
    THttpRequest* mRequest = nullptr;
    uint32_t mReplyLimit = kDefaultReplyLimit;
};
