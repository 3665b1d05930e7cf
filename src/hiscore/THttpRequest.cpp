/*
 * Runs one HTTP transfer on a worker thread and shares its outcome with the owner through atomics.
 * Start creates the request and its worker; Run performs Transfer, which opens the request, reads
 * the reply into a growing buffer and may write it to a file. The final status is published last,
 * and only then may the owner read the plain buffer fields. The worker then waits for Release
 * before deleting the object, so the owner has to call Release exactly once, whatever the outcome.
 */
#include "hiscore/THttpRequest.h"

#include "core/File.h"
#include "core/FileMap.h"
#include "core/Log.h"
#include "hiscore/HttpRoot.h"
#include "hiscore/UrlParts.h"

#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr uint32_t kReadPiece = 32768;
constexpr const char* kFormHeader = "Content-Type: application/x-www-form-urlencoded\r\n";

std::atomic<int> gLiveRequests{0};

const char* WayName(bool secure, bool post) { return secure ? "HTTPS" : post ? "POST" : "InternetOpenUrl"; }

}  // namespace

THttpRequest* THttpRequest::Start(TSetup setup) {
    auto* request = new THttpRequest(std::move(setup));
    request->mTicket = std::make_shared<THttpWorkerTicket>();
    // The worker may be running before mHasWorker is assigned; that is harmless because Run and
    // what it calls never read it.
    request->mHasWorker = StartHttpWorker([request] { request->Run(); }, request->mTicket);
    if (!request->mHasWorker) {
        LogPrintf("HTTP request: no worker thread could be started");
        // With no worker to publish an outcome, the status is set here, so a polling owner sees a
        // failure and Release deletes the request directly.
        request->mStatus.store(kFailed, std::memory_order_release);
    }
    return request;
}

THttpRequest::THttpRequest(TSetup setup) : mSetup(std::move(setup)) { gLiveRequests.fetch_add(1); }

THttpRequest::~THttpRequest() { gLiveRequests.fetch_sub(1); }

int THttpRequest::LiveCount() { return gLiveRequests.load(); }

void THttpRequest::JoinReleasedWorkers() { JoinReleasedHttpWorkers(); }

const char* THttpRequest::GetData() const {
    // The acquire load in GetStatus pairs with the release store in Run, which makes the finished
    // buffer visible to this thread.
    if (GetStatus() != kComplete) return nullptr;
    return mReply ? mReply.get() : "";
}

// mCapacity is a plain field that the worker changes while reading, so it is not touched until the
// status has left kRunning.
uint32_t THttpRequest::GetCapacity() const { return GetStatus() == kRunning ? 0 : mCapacity; }

void THttpRequest::Release() {
    // mHasWorker is written before the owner ever sees the request, so reading it is safe.
    if (!mHasWorker) {
        delete this;
        return;
    }
    mReleased.store(true);
    // A call blocked on the handle returns at once; a handle opened after this point is
    // seen released by the worker, which then closes it itself.
    os::HttpCloseHandle(mRequestHandle.load());
    // Set before mOwnerDone, because once that is seen the worker may delete the request and its
    // mTicket member.
    mTicket->released.store(true);
    std::lock_guard<std::mutex> lock(mOwnerMutex);
    mOwnerDone = true;
    // Notified under the lock: the worker may free the request as soon as it is unlocked.
    mOwnerGone.notify_one();
}

void THttpRequest::Run() {
    int status = Transfer();
    // Published before the wait, so the owner can read the result for as long as it likes before
    // releasing the request.
    mStatus.store(status, std::memory_order_release);
    WaitForOwner();
    delete this;
}

void THttpRequest::WaitForOwner() {
    std::unique_lock<std::mutex> lock(mOwnerMutex);
    // The predicate covers a Release that came before this wait, as well as spurious wakeups.
    mOwnerGone.wait(lock, [this] { return mOwnerDone; });
}

int THttpRequest::Transfer() {
    os::HttpHandle connection = os::kNoHttpHandle;
    os::HttpHandle request = OpenRequest(&connection);
    int status = request == os::kNoHttpHandle ? kFailed : ReadReply(request);
    os::HttpCloseHandle(mRequestHandle.exchange(os::kNoHttpHandle));
    os::HttpCloseHandle(connection);
    // The file is written after both handles are closed, and a failure here turns a complete
    // transfer into kOutputFailed.
    if (status == kComplete && !mSetup.outputPath.empty()) status = WriteOutputFile();
    return status;
}

os::HttpHandle THttpRequest::OpenRequest(os::HttpHandle* connection) {
    TUrlParts parts;
    bool valid = SplitUrl(mSetup.url.c_str(), &parts);
    // rfind with position 0 is a prefix test. The result only words the log lines; the secure flag
    // below comes from the split URL.
    const char* way = WayName(mSetup.url.rfind("https:", 0) == 0, mSetup.post);
    if (!valid) {
        LogPrintf("Error creating connection (%s) %d", way, static_cast<int>(os::kHttpBadUrl));
        return os::kNoHttpHandle;
    }
    os::HttpHandle root = mSetup.root;
    *connection = os::HttpConnect(root, parts.host.c_str(), parts.port);
    if (*connection == os::kNoHttpHandle && os::HttpGetLastError() == os::kHttpInvalidHandle) {
        // The port stays the URL's, or the scheme's own when it names none.
        root = ReplaceHttpRoot(root);
        *connection = os::HttpConnect(root, parts.host.c_str(), parts.port);
    }
    if (*connection == os::kNoHttpHandle) {
        LogPrintf("Error creating connection (%s) %d", way, static_cast<int>(os::HttpGetLastError()));
        return os::kNoHttpHandle;
    }
    uint32_t flags = 0;
    if (parts.secure) flags |= os::kHttpFlagSecure;
    if (parts.secure || mSetup.post || (mSetup.flags & kFlagNoCache)) flags |= os::kHttpFlagNoCache;
    os::HttpHandle request = os::HttpOpenRequest(*connection, mSetup.post ? "POST" : "GET", parts.path.c_str(), flags);
    if (request == os::kNoHttpHandle) {
        const uint32_t error = os::HttpGetLastError();
        // The length alone is safe to log; the URL's query may carry a password.
        if (error == os::kHttpUrlTooLong)
            LogPrintf("HTTP request: the URL of %zu bytes is longer than the %zu bytes a request may carry",
                      mSetup.url.size(), os::kHttpMaxUrlLength);
        LogPrintf("Error creating connection (%s) %d", way, static_cast<int>(error));
        return os::kNoHttpHandle;
    }
    mRequestHandle.store(request);
    // The handle is stored before this check, while Release sets mReleased before loading the
    // handle. Whichever order the threads run in, at least one of them sees the other's write.
    if (mReleased.load()) return os::kNoHttpHandle;
    os::HttpSetReplyLimit(request, mSetup.replyLimit);

    const char* headers = mSetup.post ? kFormHeader : nullptr;
    const char* body = mSetup.post ? mSetup.formBody.c_str() : nullptr;
    auto bodyLength = static_cast<uint32_t>(mSetup.post ? mSetup.formBody.size() : 0);
    if (!os::HttpSendRequest(request, headers, body, bodyLength)) {
        // The connection is made here, so this is where a server that cannot be reached shows.
        if (!mReleased.load())
            LogPrintf("Error creating connection (%s) %d", way, static_cast<int>(os::HttpGetLastError()));
        return os::kNoHttpHandle;
    }
    if (!mSetup.outputPath.empty()) {
        // A file is only replaced by a successful reply; an error page never takes its place.
        uint32_t code = 0;
        // The status code is checked only for file output. A reply kept in memory completes with
        // an error page too, and the owner gets that page as its data.
        if (!os::HttpQueryStatusCode(request, &code) || code < 200 || code > 299) {
            LogPrintf("HTTP reply %u is no success; the output file is left as it was", code);
            return os::kNoHttpHandle;
        }
    }
    return request;
}

int THttpRequest::ReadReply(os::HttpHandle request) {
    // An output path that resolves to nothing fails here, before the body is read.
    if (!mSetup.outputPath.empty() && ResolvePath(TString(mSetup.outputPath.c_str()), false).IsEmpty())
        return kOutputFailed;
    // The buffer starts as an empty terminated text, so an empty reply still gives "" and the
    // doubling in Append has a nonzero start.
    mCapacity = 1;
    mReply = std::make_unique<char[]>(1);
    mReply[0] = 0;
    std::unique_ptr<char[]> piece = std::make_unique<char[]>(kReadPiece);
    // The calls below wait for the server themselves, so no pause between passes is needed.
    while (!mReleased.load()) {
        uint32_t available = 0;
        if (!os::HttpQueryDataAvailable(request, &available)) return kFailed;
        if (available == 0) return kComplete;
        // If 70000 bytes are available and every read fills its piece, this takes 32768, 32768 and
        // 4464 bytes.
        while (available > 0) {
            uint32_t read = 0;
            if (!os::HttpReadFile(request, piece.get(), available < kReadPiece ? available : kReadPiece, &read))
                return kFailed;
            if (read == 0) break;
            if (!Append(piece.get(), read)) return kFailed;
            // The comparison keeps the unsigned subtraction from wrapping should a read return
            // more than was announced.
            available = read < available ? available - read : 0;
        }
    }
    // Reached only when the request was released during the transfer, so a partial reply is never
    // reported complete.
    return kFailed;
}

bool THttpRequest::Append(const char* piece, uint32_t length) {
    uint64_t received = mReceived.load(std::memory_order_relaxed);
    // Counted in 64 bits so the sum cannot wrap; the extra byte is for the terminator.
    uint64_t needed = received + length + 1;
    if (mSetup.replyLimit != 0 && received + length > mSetup.replyLimit) {
        LogPrintf("HTTP reply larger than %u bytes; request failed", mSetup.replyLimit);
        return false;
    }
    if (needed > UINT32_MAX) return false;
    if (needed > mCapacity) {
        uint64_t capacity = mCapacity;
        while (capacity < needed) capacity *= 2;
        // Doubling from 1 holds 1000 bytes in a buffer of 1024. Near the 32-bit limit the next
        // doubling would not fit mCapacity, so the exact size is used.
        if (capacity > UINT32_MAX) capacity = needed;
        auto grown = std::unique_ptr<char[]>(new (std::nothrow) char[capacity]);
        if (!grown) {
            LogPrintf("HTTP reply of %llu bytes does not fit in memory", static_cast<unsigned long long>(needed));
            return false;
        }
        std::memcpy(grown.get(), mReply.get(), received + 1);
        mReply = std::move(grown);
        mCapacity = static_cast<uint32_t>(capacity);
    }
    std::memcpy(mReply.get() + received, piece, length);
    mReply[received + length] = 0;
    // Stored after the bytes and terminator are in place; the owner may poll this count while the
    // transfer runs.
    mReceived.store(static_cast<uint32_t>(received + length), std::memory_order_release);
    return true;
}

int THttpRequest::WriteOutputFile() {
    // The reply was held until complete, so a transfer cut short never replaces the file.
    TFile* file = FileOpen(mSetup.outputPath.c_str(), kFileWriteBinary);
    if (!file) return kOutputFailed;
    int length = static_cast<int>(mReceived.load());
    bool written = FileWrite(file, mReply.get(), length) == length;
    FileClose(file);
    // The text now lives in the file, so memory goes back to an empty reply for GetData, while
    // mReceived keeps the byte count.
    mReply = std::make_unique<char[]>(1);
    mReply[0] = 0;
    mCapacity = 1;
    return written ? kComplete : kOutputFailed;
}
