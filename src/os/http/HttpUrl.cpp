/*
 * Turns URL text, or a connection's separate parts, into one normalised http or https URL by
 * letting libcurl's URL parser do the splitting and reassembly. BuildUrl checks the host, joins
 * the parts and passes the text through NormaliseUrl, so both routes meet the same length,
 * character and scheme checks. The parser handle and the strings it returns are held by
 * unique_ptr, so early returns free them.
 */
#include "os/http/HttpUrl.h"

#include <curl/curl.h>

#include <cstring>
#include <memory>

namespace os::http_internal {
namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct CurlStringDeleter {
    void operator()(char* text) const { curl_free(text); }
};

using CurlString = std::unique_ptr<char, CurlStringDeleter>;

CurlString GetPart(CURLU* url, CURLUPart part) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return nullptr;
    return CurlString(text);
}

bool HasControlOrBlank(const char* text) {
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        // Reading bytes as unsigned keeps 0x80 and above from turning negative where char is
        // signed and passing for control characters.
        if (*p <= 0x20 || *p == 0x7F) return true;
    }
    return false;
}

bool IsHostNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

bool IsIpv6Char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

}  // namespace

// Brackets select the IPv6 character set. This checks characters, not address syntax: "[::1]"
// passes, "a:80" and "user@a" fail on ':' and '@'.
bool IsValidHost(const char* host) {
    size_t length = host ? std::strlen(host) : 0;
    if (length == 0 || length > 255) return false;
    if (host[0] == '[') {
        if (length < 3 || host[length - 1] != ']') return false;
        for (size_t i = 1; i + 1 < length; ++i) {
            if (!IsIpv6Char(host[i])) return false;
        }
        return true;
    }
    for (size_t i = 0; i < length; ++i) {
        if (!IsHostNameChar(host[i])) return false;
    }
    return true;
}

// The output string is written on success alone, but the https flag is already set if a later host
// check fails.
HttpError NormaliseUrl(const char* url, std::string* normalised, bool* secure) {
    if (!url) return kHttpBadUrl;
    if (std::strlen(url) > kHttpMaxUrlLength) return kHttpUrlTooLong;
    if (HasControlOrBlank(url)) return kHttpBadUrl;
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (!parsed) return kHttpOutOfMemory;
    // No scheme guessing: "example.com/x" is not a URL we were asked for.
    if (curl_url_set(parsed.get(), CURLUPART_URL, url, 0) != CURLUE_OK) return kHttpBadUrl;
    CurlString scheme = GetPart(parsed.get(), CURLUPART_SCHEME);
    if (!scheme) return kHttpBadUrl;
    if (std::strcmp(scheme.get(), "https") == 0) {
        *secure = true;
    } else if (std::strcmp(scheme.get(), "http") == 0) {
        *secure = false;
    } else {
        return kHttpSchemeRefused;
    }
    CurlString host = GetPart(parsed.get(), CURLUPART_HOST);
    if (!host || host.get()[0] == '\0') return kHttpBadUrl;
    CurlString whole = GetPart(parsed.get(), CURLUPART_URL);
    if (!whole) return kHttpBadUrl;
    normalised->assign(whole.get());
    return kHttpOk;
}

HttpError BuildUrl(bool secure, const std::string& host, uint16_t port, const char* path, std::string* url) {
    if (!IsValidHost(host.c_str()) || !path || path[0] != '/') return kHttpBadUrl;
    if (port == 0) port = secure ? 443 : 80;
    std::string text = secure ? "https://" : "http://";
    text += host;
    text += ':';
    text += std::to_string(port);
    text += path;
    bool parsedSecure = false;
    return NormaliseUrl(text.c_str(), url, &parsedSecure);
}

}  // namespace os::http_internal
