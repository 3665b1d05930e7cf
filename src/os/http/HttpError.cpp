/*
 * Keeps one error code per thread and gives fixed texts for the codes. Setting a code overwrites
 * the previous one, kHttpOk included, so a caller reads it before making another HTTP call on that
 * thread.
 */
#include "os/http/HttpLastError.h"

namespace os {
namespace {

// Being thread local, it needs no lock, and a failure on one worker cannot replace the code
// another is about to read.
thread_local uint32_t tLastError = kHttpOk;

}  // namespace

namespace http_internal {

void SetLastHttpError(HttpError error) { tLastError = error; }

}  // namespace http_internal

uint32_t HttpGetLastError() { return tLastError; }

const char* HttpErrorText(uint32_t error) {
    // Takes a plain number, so values outside the enum reach the default. The results are string
    // literals, which callers must not free.
    switch (error) {
        case kHttpOk: return "no error";
        case kHttpInvalidHandle: return "invalid handle";
        case kHttpBadArgument: return "bad argument";
        case kHttpBadUrl: return "malformed URL";
        case kHttpSchemeRefused: return "scheme other than http or https refused";
        case kHttpResolveFailed: return "host name not resolved";
        case kHttpConnectFailed: return "connection failed";
        case kHttpTimeout: return "timed out";
        case kHttpTlsFailed: return "secure connection failed";
        case kHttpTooManyRedirects: return "too many redirects";
        case kHttpReplyTooLarge: return "reply too large";
        case kHttpCancelled: return "request closed";
        case kHttpSendFailed: return "sending failed";
        case kHttpReceiveFailed: return "receiving failed";
        case kHttpProtocolError: return "malformed reply";
        case kHttpOutOfMemory: return "out of memory";
        case kHttpTransferFailed: return "transfer failed";
        case kHttpUrlTooLong: return "URL too long";
        default: return "unknown error";
    }
}

}  // namespace os
