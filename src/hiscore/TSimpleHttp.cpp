/*
 * Builds a request description step by step and hands it to a worker request. SetUrl resets the
 * description, AddParam extends the address or the form body, and Start turns the result into the
 * one current request, which GetStatus and GetData then read. Parameters therefore belong between
 * SetUrl and Start.
 */
#include "hiscore/TSimpleHttp.h"

#include "hiscore/HttpRoot.h"
#include "hiscore/THttpRequest.h"
#include "hiscore/UrlEscape.h"

TSimpleHttp::~TSimpleHttp() { ReleaseRequest(); }

void TSimpleHttp::ReleaseRequest() {
    if (mRequest) mRequest->Release();
    mRequest = nullptr;
}

void TSimpleHttp::SetUrl(const char* url, bool post, const char* outputPath) {
    GetHttpRoot();
    mUrl = url ? url : "";
    mOutputPath = outputPath ? outputPath : "";
    mPost = post;
    mFormBody = "";
    mFirstParam = true;
    ReleaseRequest();
}

void TSimpleHttp::AddParam(const char* name, const char* value) {
    // Only the value is escaped: "name" with "a b" gives "name=a%20b".
    TString pair = TString(name ? name : "") + '=' + UrlEscape(value);
    if (mPost) {
        if (!mFirstParam) mFormBody += "&";
        mFormBody += pair;
    } else {
        // An address that carries a query of its own already has its '?'.
        char separator = mFirstParam && mUrl.FindChar('?') < 0 ? '?' : '&';
        mUrl += TString() + separator;
        mUrl += pair;
    }
    mFirstParam = false;
}

void TSimpleHttp::AddParamInt(const char* name, int value) { AddParam(name, TString::Format("%d", value).CStr()); }

THttpRequest* TSimpleHttp::Start(int flags) {
    // The old request is let go first, since mRequest holds just one. The description stays, so a
    // second Start sends the same request again.
    ReleaseRequest();
    THttpRequest::TSetup setup;
    setup.url = mUrl.CStr();
    setup.outputPath = mOutputPath.CStr();
    setup.formBody = mFormBody.CStr();
    setup.post = mPost;
    setup.root = GetHttpRoot();
    setup.flags = flags;
    setup.replyLimit = mReplyLimit;
    mRequest = THttpRequest::Start(setup);
    return mRequest;
}

int TSimpleHttp::GetStatus() const { return mRequest ? mRequest->GetStatus() : THttpRequest::kFailed; }

void TSimpleHttp::WaitForReleasedRequests() { THttpRequest::JoinReleasedWorkers(); }

const char* TSimpleHttp::GetData() const { return mRequest ? mRequest->GetData() : nullptr; }
