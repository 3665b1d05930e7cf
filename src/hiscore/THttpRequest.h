#pragma once
// One HTTP exchange on a worker thread of its own. The owner polls the status and reads the
// reply once the status says complete; the worker frees the request after the owner has
// released it and the transfer has ended, whichever comes last.

#include "hiscore/HttpWorkers.h"
#include "os/http/Http.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class THttpRequest {
public:
    enum Status { kRunning = 0, kComplete = 1, kFailed = 2, kOutputFailed = 3 };
    // Flag bit 0: the reply must not come from a cache between us and the server.
    static constexpr int kFlagNoCache = 1;

    struct TSetup {
        // Plain copies: engine strings share their bodies without a lock, so none may
        // cross to the worker.
        std::string url;
        std::string outputPath;  // "" keeps the reply in memory
        std::string formBody;    // POST only
        bool post = false;
        os::HttpHandle root = os::kNoHttpHandle;
        int flags = 0;
        uint32_t replyLimit = 0;  // bytes of reply accepted; more fails the request
    };

    // Creates the request running and starts its worker; never null.
    static THttpRequest* Start(TSetup setup);

    int GetStatus() const { return mStatus.load(std::memory_order_acquire); }
    // The reply as one terminated text once the status is kComplete, else null. With an
    // output file the reply went there and this is "".
    const char* GetData() const;
    uint32_t GetReceived() const { return mReceived.load(std::memory_order_acquire); }
    // Size of the reply buffer, which grows by doubling; read it once complete.
    uint32_t GetCapacity() const;

    // Stops a running transfer as soon as it can and gives the request to its worker: the
    // owner must not touch it afterwards.
    void Release();

    // Requests not yet freed by their workers, across the process.
    static int LiveCount();
    // Waits until the workers of every released request have ended.
    static void JoinReleasedWorkers();

private:
    explicit THttpRequest(TSetup setup);
    ~THttpRequest();
    THttpRequest(const THttpRequest&) = delete;
    THttpRequest& operator=(const THttpRequest&) = delete;

    void Run();
    int Transfer();
    // The open request handle for the URL, or kNoHttpHandle after logging why.
    os::HttpHandle OpenRequest(os::HttpHandle* connection);
    int ReadReply(os::HttpHandle request);
    bool Append(const char* piece, uint32_t length);
    int WriteOutputFile();
    void WaitForOwner();

    TSetup mSetup;
    std::atomic<os::HttpHandle> mRequestHandle{os::kNoHttpHandle};
    std::atomic<uint32_t> mReceived{0};
    uint32_t mCapacity = 0;
    std::unique_ptr<char[]> mReply;
    std::atomic<bool> mReleased{false};
    std::atomic<int> mStatus{kRunning};

    // The owner's release as the worker waits for it before freeing the request.
    std::mutex mOwnerMutex;
    std::condition_variable mOwnerGone;
    bool mOwnerDone = false;
    bool mHasWorker = false;
    std::shared_ptr<THttpWorkerTicket> mTicket;
};
