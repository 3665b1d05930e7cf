// What the player and the agent exchange: words escaped on one side come back whole on the
// other, and the X server's pictures are read at every depth xwdtopnm writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Protocol.h"
#include "XInput.h"

namespace {

// The list holds texts that plain joining would lose: an empty one, blanks and line ends that
// would split it, a zero byte, and "%41", which would come back as "A" if the percent sign were
// not escaped too.
TEST(HarnessProtocol, EscapedTextsComeBackWholeAsOneWord) {
    const std::string texts[] = {"",
                                 "plain",
                                 "two words",
                                 "100%",
                                 "%41",
                                 "line\nend",
                                 std::string(1, '\0') + "nul",
                                 "tab\there",
                                 "\xC3\xA9t\xC3\xA9",
                                 "%"};
    for (const std::string& text : texts) {
        const std::string word = harness::Escape(text);
        // The word stands between two others, so the count of 3 fails both when a blank survives
        // the escaping and when an empty text leaves no word at all.
        EXPECT_EQ(harness::SplitWords("find " + word + " 10").size(), 3u) << word;
        EXPECT_EQ(harness::Unescape(word), text) << word;
    }
}

TEST(HarnessProtocol, MalformedEscapesAreKeptAsTheyCame) {
    EXPECT_EQ(harness::Unescape("50%"), "50%");
    EXPECT_EQ(harness::Unescape("%zz"), "%zz");
    EXPECT_EQ(harness::Unescape("%4"), "%4");
    EXPECT_EQ(harness::SplitWords("  a  b "), (std::vector<std::string>{"a", "b"}));
}

TEST(HarnessProtocol, ScreenPicturesAreReadAtEightAndSixteenBitsAChannel) {
    // The length 6 is given because the pixel bytes hold a zero, at which a plain C string would
    // end.
    const std::string eight =
        std::string("P6\n# made by hand\n2 1\n255\n") + std::string("\xFF\x00\x80\x01\x02\x03", 6);
    harness::TFrame frame;
    ASSERT_TRUE(harness::ParsePpm(eight, frame));
    EXPECT_EQ(frame.width, 2);
    // A pixel is packed as alpha, red, green, blue with full alpha: FF 00 80 gives 0xFFFF0080.
    EXPECT_EQ(frame.At(0, 0), 0xFFFF0080u);
    EXPECT_EQ(frame.At(1, 0), 0xFF010203u);

    // Six bytes make one pixel here, two a channel, and 8080 comes down to 80.
    const std::string sixteen = std::string("P6 1 1 65535\n") + std::string("\xFF\xFF\x00\x00\x80\x80", 6);
    ASSERT_TRUE(harness::ParsePpm(sixteen, frame));
    EXPECT_EQ(frame.At(0, 0), 0xFFFF0080u);

    for (const std::string& bad :
         {std::string("P5 1 1 255\n\x01"), std::string("P6 2 2 255\n\x01\x02\x03"), std::string("P6 0 1 255\n"),
          std::string("P6 1 1 0\n\x01\x02\x03"), std::string("P6 99999999 1 255\n"), std::string("P6")}) {
        EXPECT_FALSE(harness::ParsePpm(bad, frame)) << bad;
    }
}

}  // namespace
