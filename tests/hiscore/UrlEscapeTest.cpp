/*
 * Checks the two text helpers behind HTTP requests: one percent-escapes a string for use in a
 * query or form, the other splits an address into scheme, host, port and path. Both are driven by
 * tables of inputs and expected results, with null input and very long addresses checked
 * separately.
 */
#include "hiscore/UrlEscape.h"
#include "hiscore/UrlParts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UrlEscapeTest, OnlyUnreservedBytesStayAsTheyAre) {
    struct Case {
        std::string in;
        std::string out;
    };
    // Escaping works byte by byte with upper-case hex digits, so the two UTF-8 bytes of one
    // accented letter become %C3%A9.
    const Case cases[] = {
        {"a b&c=d/\xC3\xA9", "a%20b%26c%3Dd%2F%C3%A9"}, {"AZaz09-._~", "AZaz09-._~"},   {"!*'()", "%21%2A%27%28%29"},
        {"+%#?@[]", "%2B%25%23%3F%40%5B%5D"},           {"\t\r\n\x7F", "%09%0D%0A%7F"}, {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(UrlEscape(c.in.c_str()).CStr(), c.out) << c.in;
    EXPECT_STREQ(UrlEscape(nullptr).CStr(), "");
}

TEST(UrlPartsTest, SplitsHostPortAndPath) {
    struct Case {
        const char* url;
        bool ok;
        bool secure;
        const char* host;
        int port;
        const char* path;
    };
    // Port 0 in the result means that none was written, while a written 0 or 65536 is refused. A
    // missing path becomes "/", also in front of a bare query, and a fragment is dropped. The
    // scheme must be lower case, and user names in the address are refused.
    const Case cases[] = {
        {"http://example.test/go/hiscore?a=1", true, false, "example.test", 0, "/go/hiscore?a=1"},
        {"https://example.test:8443", true, true, "example.test", 8443, "/"},
        {"http://h?x=1", true, false, "h", 0, "/?x=1"},
        {"http://[::1]:99/p#frag", true, false, "[::1]", 99, "/p"},
        {"http://[]/", false, false, "", 0, ""},
        {"HTTP://example.test/", false, false, "", 0, ""},
        {"ftp://example.test/", false, false, "", 0, ""},
        {"http:///path", false, false, "", 0, ""},
        {"http://h:0/", false, false, "", 0, ""},
        {"http://h:65536/", false, false, "", 0, ""},
        {"http://h:8x/", false, false, "", 0, ""},
        {"http://user:pw@h/", false, false, "", 0, ""},
        {"http://[::1/", false, false, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        TUrlParts parts;
        ASSERT_EQ(SplitUrl(c.url, &parts), c.ok);
        // The parts are not checked after a refusal, so callers should not rely on them then.
        if (!c.ok) continue;
        EXPECT_EQ(parts.secure, c.secure);
        EXPECT_EQ(parts.host, c.host);
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(parts.path, c.path);
    }
    // No fixed limit on the parts' lengths.
    std::string longUrl = "http://" + std::string(300, 'h') + "/" + std::string(5000, 'p');
    TUrlParts parts;
    ASSERT_TRUE(SplitUrl(longUrl.c_str(), &parts));
    EXPECT_EQ(parts.host.size(), 300u);
    // The path keeps its leading slash, hence 5001 for 5000 letters.
    EXPECT_EQ(parts.path.size(), 5001u);
}

}  // namespace
