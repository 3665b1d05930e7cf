#include "hiscore/UrlParts.h"

#include <cstring>

bool SplitUrl(const char* url, TUrlParts* parts) {
    if (!url || !parts) return false;
    std::string text = url;
    size_t rest;
    if (text.rfind("https://", 0) == 0) {
        parts->secure = true;
        rest = 8;
    } else if (text.rfind("http://", 0) == 0) {
        parts->secure = false;
        rest = 7;
    } else {
        return false;
    }
    size_t pathStart = text.find_first_of("/?#", rest);
    std::string authority = text.substr(rest, pathStart == std::string::npos ? std::string::npos : pathStart - rest);
    if (pathStart == std::string::npos) {
        parts->path.assign(1, '/');  // assign: g++ 12 warns falsely on operator= here
    } else {
        // A query or fragment right after the host still needs the root path before it.
        parts->path.clear();
        if (text[pathStart] != '/') parts->path.push_back('/');
        parts->path.append(text, pathStart, std::string::npos);
        size_t fragment = parts->path.find('#');
        if (fragment != std::string::npos) parts->path.resize(fragment);
    }
    // User information is never sent by the engine; a URL carrying it is refused rather
    // than half understood.
    if (authority.find('@') != std::string::npos) return false;

    std::string portText;
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        // Refuses a bracket that is not closed and the empty "[]", where close is 1.
        if (close == std::string::npos || close < 2) return false;
        parts->host = authority.substr(0, close + 1);
        std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') return false;
            portText = after.substr(1);
        }
    } else {
        size_t colon = authority.find(':');
        parts->host = authority.substr(0, colon);
        // A colon with nothing after it, as in "host:", leaves portText empty and counts as no
        // port.
        if (colon != std::string::npos) portText = authority.substr(colon + 1);
    }
    if (parts->host.empty()) return false;
    parts->port = 0;
    if (!portText.empty()) {
        // At most five digits keep value at 99999 or below, so the sum cannot overflow before the
        // range check.
        if (portText.size() > 5) return false;
        unsigned value = 0;
        for (char c : portText) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (value == 0 || value > 65535) return false;
        parts->port = static_cast<uint16_t>(value);
    }
    return true;
}
