#pragma once
// An absolute http or https URL taken apart for an explicit connection.

#include <cstdint>
#include <string>

struct TUrlParts {
    bool secure = false;  // "https:"
    std::string host;     // an IPv6 literal keeps its brackets, as connections take it
    uint16_t port = 0;    // 0 when the URL names none
    std::string path;     // from the first '/', with the query; "/" when the URL has none
};

// False for anything but "http://" or "https://" (scheme compared case-sensitively, as the
// request worker chooses its way by it) with a host and, when given, a port from 1 to 65535.
bool SplitUrl(const char* url, TUrlParts* parts);
