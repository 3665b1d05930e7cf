/*
 * Splits caller text into header lines, checks each one and appends it to a curl list. Blank lines
 * are skipped, and the first bad line stops the work, leaving earlier lines in the list for its
 * owner to free.
 */
#include "os/http/HttpHeaders.h"

#include <string>
#include <string_view>

namespace os::http_internal {
namespace {

constexpr size_t kMaxHeaderText = 16384;

bool IsTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsValidLine(std::string_view line) {
    size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return false;
    for (size_t i = 0; i < colon; ++i) {
        if (!IsTokenChar(line[i])) return false;
    }
    // A CR still present here was not part of a line ending, so it is refused with the other
    // control characters; only tab is let through.
    for (size_t i = colon + 1; i < line.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(line[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    }
    return true;
}

}  // namespace

HttpError AppendHeaderLines(const char* text, curl_slist** list) {
    if (!text) return kHttpOk;
    std::string_view rest(text);
    if (rest.size() > kMaxHeaderText) return kHttpBadArgument;
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (!IsValidLine(line)) return kHttpBadArgument;
        // curl copies the string, so a temporary will do. On failure it returns null and the old
        // list stays valid, hence the separate variable.
        curl_slist* grown = curl_slist_append(*list, std::string(line).c_str());
        if (!grown) return kHttpOutOfMemory;
        *list = grown;
    }
    return kHttpOk;
}

}  // namespace os::http_internal
