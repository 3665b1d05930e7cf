/*
 * Builds trees by hand, writes them with ToString and checks either the exact layout or that the
 * reader gets the same tree back. The last two tests take the text helpers alone: XmlEscape turns
 * special bytes into references, and XmlDecodeEntities turns references back within a given
 * length. The round trip depends on both agreeing about which bytes need a reference.
 */
#include "XmlTestSupport.h"

#include "core/XmlNode.h"
#include "core/XmlText.h"

#include <gtest/gtest.h>

namespace {

using xmltest::Dump;

TEST(XmlWriterTest, WritesOneAttributePerLineAndNoSelfClosingTags) {
    TXmlNode settings("settings");
    settings.SetAttribute("version", "1");
    // AddChild returns the new node, so the text goes to key and not to settings.
    settings.AddChild("key")->AppendText(TString("abc"), 3);
    // Attributes sit four blanks deeper than their tag, while text shares the indent of the
    // element that holds it.
    EXPECT_STREQ(settings.ToString().CStr(),
                 "<settings\n"
                 "    version=\"1\">\n"
                 "    <key>\n"
                 "    abc\n"
                 "    </key>\n"
                 "</settings>\n");

    TXmlNode bare("a");
    // The flag decides the written form: false gives n=7, true gives quotes, with < escaped inside
    // them.
    bare.AddParsedAttribute(TString("n"), TString("7"), false);
    bare.AddParsedAttribute(TString("s"), TString("x<y"), true);
    bare.AddChild("empty")->AddChild("deeper");
    EXPECT_STREQ(bare.ToString().CStr(),
                 "<a\n"
                 "    n=7\n"
                 "    s=\"x&lt;y\">\n"
                 "    <empty>\n"
                 "        <deeper>\n"
                 "        </deeper>\n"
                 "    </empty>\n"
                 "</a>\n");
}

TEST(XmlWriterTest, WrittenTreesReadBack) {
    TXmlNode doc("doc");
    doc.SetAttribute("title", "Caf\xC3\xA9 & \"friends\" <'ok'>");
    doc.SetIntAttribute("count", 3);
    TXmlNode* line = doc.AddChild("line");
    // The tab has to be written as a reference, since the reader folds plain blanks and would lose
    // it.
    line->AppendText(TString("tab\there"), 8);
    line->AppendText(TString("\xE2\x82\xAC"), 3);
    doc.AddChild("empty");
    TString written = doc.ToString();

    TXmlNode back;
    back.ParseString(written.CStr());
    TXmlNode* read = back.FindChild("doc");
    ASSERT_NE(read, nullptr);
    // Parsing puts doc below an unnamed root, so the element found there is compared with the
    // original, names included.
    EXPECT_EQ(xmltest::DumpNode(*read, true), xmltest::DumpNode(doc, true));
}

TEST(XmlWriterTest, LongOutputGrowsPastTheSizeHint) {
    TXmlNode list("list");
    // An item takes about 37 bytes with its tags and indents, so 400 of them come to some 14,700,
    // well past the 4096 checked below.
    for (int i = 0; i < 400; ++i) list.AddChild("item")->AppendText(TString::Format("value %d", i), -1);
    TString first = list.ToString();
    // Writing must leave the tree as it was; a second pass gives the same text.
    TString second = list.ToString();
    EXPECT_GT(first.Length(), 4096);
    EXPECT_STREQ(first.CStr(), second.CStr());
    TXmlNode back;
    back.ParseString(first.CStr());
    EXPECT_EQ(back.FindChild("list")->ChildCount(), 400);
}

TEST(XmlTextTest, EscapeEveryByteThatIsNotPlain) {
    struct Case {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"plain text 123", "plain text 123"},
        {"&<>\"'", "&amp;&lt;&gt;&quot;&apos;"},
        {"\xC3\xA9", "&#195;&#169;"},
        {"a\tb\n\x7F", "a&#9;b&#10;\x7F"},
        {"", ""},
    };
    // Escaping works on bytes, not characters: the two bytes of C3 A9 become &#195;&#169;, while
    // 7F passes through unchanged.
    for (const Case& c : cases) EXPECT_STREQ(XmlEscape(c.text).CStr(), c.escaped) << c.text;
    EXPECT_STREQ(XmlEscape(nullptr).CStr(), "");
}

TEST(XmlTextTest, DecodeInPlace) {
    struct Case {
        const char* text;
        // Goes in as the number of bytes to decode and comes back as the decoded count: "A&amp;B
        // &#72;i" goes from 14 to 6.
        int length;
        const char* decoded;
        int decodedLength;
        bool startsWithEntity;
    } cases[] = {
        {"&lt;b&gt;", 9, "<b>", 3, true},
        {"A&amp;B &#72;i", 14, "A&B Hi", 6, false},
        {"&quot;&apos;", 12, "\"'", 2, true},
        {"&#233;", 6, "\xE9", 1, true},
        {"&#x41;&foo;&#0;&#256;&#12", 25, "&#x41;&foo;&#0;&#256;&#12", 25, false},
        {"&#99999999999999999999;", 23, "&#99999999999999999999;", 23, false},
        {"&amp", 4, "&amp", 4, false},
        // Only the first `length` bytes are decoded; the rest is kept as it is.
        {"&lt;&gt;", 4, "<&gt;", 1, true},
    };
    for (const Case& c : cases) {
        TString text(c.text);
        int length = c.length;
        // Set to the opposite of the expected answer, so a call that never writes the flag fails.
        bool starts = !c.startsWithEntity;
        XmlDecodeEntities(text, length, &starts);
        // References that cannot be decoded stay byte for byte: 233 gives the single byte E9, but
        // 0, 256 and an unfinished &#12 are left alone.
        EXPECT_STREQ(text.CStr(), c.decoded) << c.text;
        EXPECT_EQ(starts, c.startsWithEntity) << c.text;
        EXPECT_EQ(length, c.decodedLength) << c.text;
    }
}

}  // namespace
