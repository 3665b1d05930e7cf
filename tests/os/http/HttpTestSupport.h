#pragma once
// Small drivers over os/http used by the HTTP suites: a fetch reads a reply the way the
// engine's request worker does, asking what is available and reading it in 32768-byte pieces.

#include "os/http/Http.h"

#include <cstdint>
#include <string>

namespace test {

struct Fetched {
    bool opened = false;  // the request was sent and its reply started
    uint32_t error = 0;   // last error when something failed, else 0
    uint32_t status = 0;
    std::string body;  // what was read, also when reading failed later
};

// Reads the rest of an open request's reply into `fetched`; the request stays open.
void ReadReply(os::HttpHandle request, Fetched* fetched);

// GET by URL in one call.
Fetched FetchUrl(os::HttpHandle session, const std::string& url, const char* headers = nullptr, uint32_t flags = 0);

// A request through an explicit connection to 127.0.0.1.
Fetched FetchVia(os::HttpHandle session, uint16_t port, const char* verb, const char* path,
                 const char* headers = nullptr, const std::string& body = "", uint32_t flags = 0);

}  // namespace test
