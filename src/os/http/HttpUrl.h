#pragma once
// Checks and builds the URLs handed to the transfer, so that a host or path from outside
// can never smuggle in another host, user name or scheme.

#include "os/http/Http.h"

#include <cstdint>
#include <string>

namespace os::http_internal {

// An absolute http or https URL in the form the transfer uses, or kHttpBadUrl /
// kHttpUrlTooLong / kHttpSchemeRefused. `secure` tells whether it is https.
HttpError NormaliseUrl(const char* url, std::string* normalised, bool* secure);

// "scheme://host:port/path" from a connection's parts; port 0 is the scheme's default.
HttpError BuildUrl(bool secure, const std::string& host, uint16_t port, const char* path, std::string* url);

// A host name, IPv4 address or bracketed IPv6 address, and nothing else.
bool IsValidHost(const char* host);

}  // namespace os::http_internal
