/*
 * Parses strings and files into TXmlNode trees and compares each tree's compact dump with an
 * expected one. The table pins what the reader forgives and what it keeps, row by row; the later
 * tests look at attribute lookup, the nesting limit and the calls a derived node receives. File
 * tests first write their files, then call FileMapInit, and only then open them by name, because
 * the same reader has to give the same tree whatever source feeds it.
 */
#include "FileTestSupport.h"
#include "XmlTestSupport.h"

#include "core/GetChar.h"
#include "core/XmlNode.h"

namespace {

using namespace filetest;
using xmltest::Dump;

// The root is dumped without a name, so top-level elements appear side by side, joined by
// semicolons and without brackets.
std::string Read(const std::string& text) {
    TXmlNode root;
    root.ParseString(text.c_str(), text.size());
    return Dump(root);
}

struct TReaderCase {
    const char* what;
    std::string input;
    std::string tree;
};

TEST(XmlReaderTest, ForgivingRules) {
    // Two rows worth tracing. In <a><b></a>after</b><c/> the first closing tag ends b whatever it
    // says, "after" lands in a, the second ends a, and c becomes its sibling. After the byte C3
    // the "<" is swallowed as its follower, so b, / and > are read as words until the real closing
    // tag.
    const TReaderCase cases[] = {
        {"bare and quoted attributes, blanks folded", "<a x=1 y=\"2 3\">hello   world</a>",
         "a[x=1,y=\"2 3\"]{hello world}"},
        {"empty elements glued to /> or not", "<a><b/><c /></a>", "a(b;c)"},
        {"entities never make markup", "<a>&lt;b&gt;</a>", "a{<b>}"},
        {"named and decimal references", "<a>A&amp;B &#72;i</a>", "a{A&B Hi}"},
        {"declaration is an empty element", "<?xml version=\"1.0\"?><h/>", "?xml[version=\"1.0\"];h"},
        {"text around a child joins", "<x>p<y/>q</x>", "x{p q}(y)"},
        {"doctype and comment", "<!DOCTYPE html><!-- a comment --><r>t</r>", "!DOCTYPE;!--;r{t}"},
        {"comment glued to its name", "<!--note--><r/>", "!--note--;r"},
        {"unclosed elements end with the input", "<a><b>text", "a(b{text})"},
        {"closing names are not compared", "<a><b></a>after</b><c/>", "a{after}(b);c"},
        {"a closing tag at the top ends the document", "<a/></z><b/>", "a"},
        {"empty quoted value is a value", "<a x=\"\" y=2/>", "a[x=\"\",y=2]"},
        {"repeated attributes are both kept", "<a k=1 k=2/>", "a[k=1,k=2]"},
        {"= and > in text are words", "<a>x=y > z</a>", "a{x = y > z}"},
        {"quoted text loses its quotes", "<a>say \"hi  there\"</a>", "a{say hi  there}"},
        {"apostrophes are ordinary characters", "<a x='1 2'/>", "a[x='1]"},
        {"entity in an attribute value", "<a v=\"&lt;&amp;&gt;\"/>", "a[v=\"<&>\"]"},
        {"UTF-8 stays whole", "<a>\xC3\xA9t\xC3\xA9</a>", "a{\xC3\xA9t\xC3\xA9}"},
        {"a lead byte takes its follower even when it is markup", "<a>\xC3<b/></a>", "a{\xC3<b / >}"},
        {"missing followers read as 0xFF", "<a>\xE2", "a{\xE2\xFF\xFF}"},
        {"unknown references stay", "<a>&#x41; &foo; &#0; &#999; &#65</a>", "a{&#x41; &foo; &#0; &#999; &#65}"},
        {"input ending inside a tag", "<a><b x=", "a(b)"},
        {"text at the top goes to the root", "hello <a/> world", "{hello world}a"},
        {"nothing at all", " \t\r\n", ""},
        {"line ends inside tags", "<a\r\n  x=\"1\"\r\n>\r\n  t\r\n</a>", "a[x=\"1\"]{t}"},
    };
    // EXPECT lets the remaining rows run after a mismatch, and Read builds a new root per row, so
    // no row sees another's tree.
    for (const TReaderCase& c : cases) EXPECT_EQ(Read(c.input), c.tree) << c.what;
}

TEST(XmlReaderTest, FirstOfRepeatedAttributesWinsAndSetKeepsItsPlace) {
    TXmlNode root;
    root.ParseString("<a k=1 m=2 k=3/>");
    TXmlNode* a = root.FindChild("a");
    ASSERT_NE(a, nullptr);
    // Starts as true so that the bare k=1 has to clear it; an untouched flag would fail the check
    // below.
    bool quoted = true;
    EXPECT_EQ(std::string(a->GetAttribute("k", &quoted).CStr()), "1");
    EXPECT_FALSE(quoted);
    EXPECT_EQ(std::string(a->GetAttribute("none", &quoted).CStr()), "");
    a->SetIntAttribute("n", -4);
    EXPECT_EQ(std::string(a->GetAttribute("n", &quoted).CStr()), "-4");
    EXPECT_TRUE(quoted);
    // Names are matched with their case: the tree holds "a", not "A".
    EXPECT_EQ(root.FindChild("A"), nullptr);

    TXmlNode plain;
    plain.ParseString("<a k=1 m=2/>");
    // Replacing a value keeps the attribute's position but makes it quoted, so k=1 before m turns
    // into k="9", still before m.
    plain.FindChild("a")->SetAttribute("k", "9");
    EXPECT_EQ(Dump(plain), "a[k=\"9\",m=2]");
}

TEST(XmlReaderTest, DeepNestingIsCutOff) {
    std::string deep;
    // No element is closed, so each one nests in the last and the input asks for 5000 levels.
    for (int i = 0; i < 5000; ++i) deep += "<e>";
    TXmlNode root;
    root.ParseString(deep.c_str());
    int depth = 0;
    for (TXmlNode* node = root.FindChild("e"); node; node = node->FindChild("e")) ++depth;
    // The bounds are loose on purpose of the check: a limit from 100 to 4999 levels passes, so the
    // exact figure can change without touching this test.
    EXPECT_GE(depth, 100);
    EXPECT_LT(depth, 5000);
}

// Records what the reader asks of the tree.
class TRecorder : public TXmlNode {
public:
    explicit TRecorder(std::string* log) : mLog(log) {}
    // The returned node is a recorder too, so what the reader asks of nested elements reaches the
    // same log.
    TXmlNode* CreateChild(TString name) override {
        *mLog += "<" + std::string(name.CStr()) + " ";
        return new TRecorder(mLog, this);
    }
    void EndElement(TString token) override { *mLog += std::string(token.CStr()) + " "; }
    // Takes exactly length bytes of the token, so the log shows the length the reader passed and
    // not just the string.
    void AppendText(TString token, int length) override { *mLog += "'" + std::string(token.CStr(), length) + "' "; }
    void AddParsedAttribute(TString name, TString value, bool quoted) override {
        *mLog += std::string(name.CStr()) + (quoted ? "=q:" : "=b:") + value.CStr() + " ";
    }
    // CreateChild bypasses the base class, so each recorder must free the children it made;
    // deletion runs down the tree recursively.
    ~TRecorder() override {
        for (TRecorder* child : mOwned) delete child;
    }

private:
    TRecorder(std::string* log, TRecorder* parent) : mLog(log) { parent->mOwned.push_back(this); }
    // Borrowed from the test and shared by the whole tree; the string has to outlive the root.
    std::string* mLog;
    std::vector<TRecorder*> mOwned;
};

TEST(XmlReaderTest, DerivedTreesSeeEveryStep) {
    std::string log;
    TRecorder root(&log);
    root.ParseString("<a k=\"v\" n=1>x <b/> y</a >");
    // Attributes come after their element is created, <b/> logs no closing step, and the closing
    // name arrives with its slash but without the blank. The text on either side of b comes as two
    // calls.
    EXPECT_EQ(log, "<a k=q:v n=b:1 'x' <b 'y' /a ");
}

class XmlFileTest : public TFileLayerTest {};

TEST_F(XmlFileTest, FilesReadLikeStrings) {
    const std::string text = "<a>\r\n  <b/>\r\n  <c />\r\n  tail\r\n</a>\r\n";
    WriteBytes(root / "assets/doc.xml", text);
    WriteBytes(root / "assets/docs.qmp", BuildPack({{"packed.xml", text}}));
    FileMapInit();
    // A loose file by its bare name, a file inside the pack, and the loose file by its path.
    for (const char* name : {"doc.xml", "packed.xml", "assets/doc.xml"}) {
        TXmlNode doc;
        doc.ParseFile(name);
        EXPECT_EQ(Dump(doc), "a{tail}(b;c)") << name;
    }
    TXmlNode none;
    none.ParseFile("missing.xml");
    none.ParseFile(nullptr);
    EXPECT_EQ(Dump(none), "");
}

TEST_F(XmlFileTest, FileSourceStepsBack) {
    WriteBytes(root / "assets/abc.txt", "abc");
    FileMapInit();
    TGetCharFile source("abc.txt");
    ASSERT_TRUE(source.IsOpen());
    // Nothing has been read yet, so there is no position to step back to and the call reports -1.
    EXPECT_EQ(source.Unget('x'), -1);
    EXPECT_EQ(source.Get(), 'a');
    EXPECT_EQ(source.Get(), 'b');
    // Two steps back in a row are allowed: after a and b are returned, the next Get starts again
    // at a.
    EXPECT_EQ(source.Unget('b'), 'b');
    EXPECT_EQ(source.Unget('a'), 'a');
    EXPECT_EQ(source.Get(), 'a');
    source.Rewind();
    EXPECT_EQ(source.Get(), 'a');
}

}  // namespace
