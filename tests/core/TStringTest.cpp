/*
 * Checks a string whose copies share one body until one of them is changed. Besides the text, the
 * tests fix the buffer capacities, which depend on how a string was built, and the meaning of
 * special offsets and counts. Strings that were never given text get their own cases, as do calls
 * where a string is its own argument, because both reach the code that reallocates or detaches the
 * body.
 */
#include "core/TString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TString, CopiesShareUntilChanged) {
    TString a("Hello");
    TString b(a);
    EXPECT_TRUE(a.SharesBodyWith(b));
    b.ToLower();
    EXPECT_FALSE(a.SharesBodyWith(b));
    EXPECT_STREQ(a.CStr(), "Hello");
    EXPECT_STREQ(b.CStr(), "hello");
    EXPECT_EQ(b.Capacity(), 6);  // the private copy is sized exactly
}

TEST(TString, NullAndEmptyAreEqualAndSortFirst) {
    TString null;
    TString empty("");
    EXPECT_EQ(null, empty);
    EXPECT_EQ(null.Length(), 0);
    EXPECT_STREQ(null.CStr(), "");
    EXPECT_LT(null, TString("a"));
    EXPECT_LT(empty, TString("a"));
    // Bytes compare as unsigned: 0xE4 is 228 and sorts after 'z' (122), while as a signed char it
    // would be negative and sort first.
    EXPECT_LT(TString("z"), TString("\xE4"));
    EXPECT_EQ(TString("abc").Compare(TString("abd")), -1);
    EXPECT_EQ(TString("abd").Compare(TString("abc")), 1);
    EXPECT_EQ(TString("ab").Compare(TString("abc")), -1);
}

TEST(TString, CapacityRules) {
    // Capacity counts the terminator. A C string gets exactly its length plus one, as does Format
    // ("42-x" needs 5), while the byte, concatenation, append and substring forms start at 16 and
    // exceed it only when text and terminator don't fit, so 16 characters give 17.
    struct Case {
        const char* what;
        TString s;
        int capacity;
    } cases[] = {
        {"C string", TString("x"), 2},
        {"null C string", TString(static_cast<const char*>(nullptr)), 16},
        {"bytes below 15", TString("abc", 3), 16},
        {"bytes of 15", TString("abcdefghijklmno", 15), 16},
        {"bytes of 16", TString("abcdefghijklmnop", 16), 17},
        {"concat short", TString("ab") + TString("cd"), 16},
        {"concat long", TString("abcdefgh") + TString("ijklmno"), 16},
        {"concat 16", TString("abcdefgh") + TString("ijklmnop"), 17},
        {"char short", TString("abc") + 'd', 16},
        {"char at 14", TString("abcdefghijklmn") + 'o', 16},
        {"substr short", TString("abcdef").Substr(1, 2), 16},
        {"format", TString::Format("%d-%s", 42, "x"), 5},
    };
    for (const auto& c : cases) EXPECT_EQ(c.s.Capacity(), c.capacity) << c.what;
    TString r("ab");
    // "ab" came with a capacity of 3, so asking for 4 forces a new buffer, which gets the minimum
    // of 16 and keeps the text.
    r.Reserve(4);
    EXPECT_EQ(r.Capacity(), 16);
    EXPECT_STREQ(r.CStr(), "ab");
}

TEST(TString, Searches) {
    TString s("abcabc");
    EXPECT_EQ(s.FindChar('b'), 1);
    // A backward search from 0 still covers the whole text and finds the last 'b'; a start of 2
    // leaves that one out and finds the one at 1.
    EXPECT_EQ(s.FindChar('b', TString::kBackwards, 0), 4);
    EXPECT_EQ(s.FindChar('b', TString::kBackwards, 2), 1);
    EXPECT_EQ(TString("abc").FindChar('C', TString::kIgnoreCase), 2);
    EXPECT_EQ(TString("abc").FindChar('C'), -1);
    EXPECT_EQ(s.Find(TString("ca")), 2);
    EXPECT_EQ(s.Find(TString("BC"), TString::kIgnoreCase, 2), 4);
    EXPECT_EQ(s.Find(TString("bc"), TString::kBackwards), 4);
    EXPECT_EQ(s.Find(TString("")), 0);
    EXPECT_EQ(s.Find(TString("x")), -1);
    // An offset equal to the length is already out of range, even for an empty pattern that would
    // match at 0. That is why the null string, of length 0, gives -1 below.
    EXPECT_EQ(s.Find(TString(""), 0, 6), -1);
    EXPECT_EQ(s.FindChar('a', 0, 6), -1);
    EXPECT_EQ(s.FindChar('a', 0, -1), -1);
    EXPECT_EQ(TString().Find(TString("")), -1);
}

TEST(TString, Substrings) {
    // A count of -1 takes everything up to the end.
    EXPECT_STREQ(TString("abcdef").Substr(2, -1).CStr(), "cdef");
    EXPECT_STREQ(TString("abcdef").Substr(6, 2).CStr(), "");
    EXPECT_STREQ(TString("abc").Substr(1, 100).CStr(), "bc");
    // The buffer is sized from the requested count, 100 plus the terminator, although only two
    // characters are copied.
    EXPECT_EQ(TString("abc").Substr(1, 100).Capacity(), 101);
    EXPECT_STREQ(TString("abc").Substr(0, 0).CStr(), "");
}

TEST(TString, Replace) {
    struct Case {
        const char* text;
        const char* what;
        const char* with;
        unsigned flags;
        const char* result;
    } cases[] = {
        {"banana", "a", "xy", TString::kReplaceAll, "bxynxynxy"},
        {"banana", "a", "xy", 0, "bxynana"},
        {"banana", "ana", "", TString::kReplaceAll, "bna"},
        {"banana", "A", "o", TString::kReplaceAll | TString::kIgnoreCase, "bonono"},
        {"aaaa", "a", "aa", TString::kReplaceAll, "aaaaaaaa"},  // replaced text is not searched again
        {"abc", "", "x", TString::kReplaceAll, "abc"},
    };
    for (const auto& c : cases) {
        TString s(c.text);
        // Shares the body with s, so the check on copy fails if Replace writes into the shared
        // buffer.
        TString copy(s);
        s.Replace(TString(c.what), TString(c.with), c.flags);
        EXPECT_STREQ(s.CStr(), c.result) << c.text << " / " << c.what;
        EXPECT_STREQ(copy.CStr(), c.text);
    }
    TString null;
    // Nothing is replaced, yet a buffer is allocated: its 23 is the length of the replacement
    // text.
    null.Replace(TString(""), TString("verylongreplacementtext"));
    EXPECT_EQ(null.Capacity(), 23);
    EXPECT_STREQ(null.CStr(), "");
    TString self("ab");
    // The pattern is the very string being rewritten, so it must stay readable until the result is
    // built.
    self.Replace(self, TString("c"));
    EXPECT_STREQ(self.CStr(), "c");
}

TEST(TString, EraseAndAppend) {
    struct Case {
        int start, count;
        // A count of -1 erases to the end, a start at the length erases nothing, and a count past
        // the end is clipped.
        const char* result;
    } cases[] = {{1, 2, "ad"}, {2, -1, "ab"}, {4, 1, "abcd"}, {0, 4, ""}, {3, 9, "abc"}};
    for (const auto& c : cases) {
        TString s("abcd");
        s.Erase(c.start, c.count);
        EXPECT_STREQ(s.CStr(), c.result) << c.start << "," << c.count;
    }
    TString a("ab");
    // The source is also the destination, so growing the buffer must not lose the text still to be
    // copied.
    a += a;
    EXPECT_STREQ(a.CStr(), "abab");
    TString n1, n2;
    n1 += n2;
    EXPECT_EQ(n1.Capacity(), 16);
}

TEST(TString, WriteAtGrowsByDoubling) {
    TString s("ab");
    // Position -1 appends, and the return value is the position after the last byte written: 2 + 3
    // = 5.
    EXPECT_EQ(s.WriteAt(-1, "xyz", 3, true), 5);
    EXPECT_STREQ(s.CStr(), "abxyz");

    TString full;
    full.Reserve(16);
    full.WriteAt(0, "abcdefghijklmno", 15, true);
    EXPECT_EQ(full.Capacity(), 16);
    // 15 characters and the terminator fill the 16 bytes exactly; three more need 19, so the
    // capacity doubles to 32.
    full.WriteAt(-1, "pqr", 3, true);
    EXPECT_EQ(full.Capacity(), 32);
    EXPECT_STREQ(full.CStr(), "abcdefghijklmnopqr");

    // Unterminated writes followed by a terminated one build one text across growth.
    TString out;
    int pos = 0;
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        pos = out.WriteAt(pos, "0123456789", 10, false);
        expected += "0123456789";
    }
    // A write of no bytes, made only to place the terminator that the loop left out.
    out.WriteAt(pos, "", 0, true);
    EXPECT_EQ(std::string(out.CStr()), expected);
}

TEST(TString, Reading) {
    EXPECT_EQ(TString("abc").CharAt(10), 0);
    EXPECT_EQ(TString("abc").CharAt(-1), 0);
    EXPECT_EQ(TString("abc").CharAt(1), 'b');
    EXPECT_EQ(TString("42x").ToInt(), 42);
    EXPECT_EQ(TString().ToInt(), 0);
    TString p;
    p.Printf("%s=%d", "k", 7);
    EXPECT_STREQ(p.CStr(), "k=7");
    std::string longText(5000, 'a');
    EXPECT_EQ(TString::Format("%s", longText.c_str()).Length(), 4095);
}

}  // namespace
