/*
 * Checks a table that maps labels to texts read from spreadsheet XML, plain or packed with zlib.
 * Most tests register their input as memory blocks, load it by name and compare the looked-up
 * texts, where %1% stands for an argument and %name% for another entry's text. A lookup that fails
 * yields "#####" and a log line. Damaged input goes straight to the parser.
 */
#include "app/TStringTable.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <list>
#include <string>
#include <vector>

#include "support/TempLog.h"
#include "core/FileMap.h"

namespace {

// PackedAndPlainFilesLoadTheSameTable expects 14 entries, one for each row here, so a new row
// changes that count. The row labelonly has no text cell but still counts, and ent&#65; reads as
// entA because 65 is the code of A.
const char kSheet[] =
    "<?xml version=\"1.0\"?>\n<Workbook><Worksheet ss:Name=\"Strings\"><Table>\n"
    "<Row><Cell><Data ss:Type=\"String\">level</Data></Cell><Cell><Data ss:Type=\"String\">Level %1% of %2%</Data></Cell></Row>\n"
    "<Row><Cell><Data>pct</Data></Cell><Cell><Data>100%%</Data></Cell></Row>\n"
    "<Row><Cell><Data>tail</Data></Cell><Cell><Data>50%</Data></Cell></Row>\n"
    "<Row><Cell><Data>six</Data></Cell><Cell><Data>%6%</Data></Cell></Row>\n"
    "<Row><Cell><Data>zero</Data></Cell><Cell><Data>%0%</Data></Cell></Row>\n"
    "<Row><Cell><Data>huge</Data></Cell><Cell><Data>%99999999999999999999%</Data></Cell></Row>\n"
    "<Row><Cell><Data>ref</Data></Cell><Cell><Data>Hello %name%</Data></Cell></Row>\n"
    "<Row><Cell><Data>name</Data></Cell><Cell><Data>Ann &amp; Bo %1%</Data></Cell></Row>\n"
    "<Row><Cell><Data>labelonly</Data></Cell></Row>\n"
    "<Row><Cell><Data>arg</Data></Cell><Cell><Data>[%1%]</Data></Cell></Row>\n"
    "<Row><Cell><Data>ent&#65;</Data></Cell><Cell><Data>&lt;b&gt;</Data></Cell></Row>\n"
    "<Row><Cell><Data>bad</Data></Cell><Cell><Data>%nosuch%</Data></Cell></Row>\n"
    "<Row><Cell><Data>open</Data></Cell><Cell><Data>50% off</Data></Cell></Row>\n"
    "<Row><Cell><Data>last</Data></Cell><Cell><Data>end</Data></Cell></Row>\n"
    "</Table></Worksheet></Workbook>\n";

// Builds a 12-byte header, the mark ZXML and then the packed and unpacked sizes, and puts the zlib
// stream behind it. compress takes the buffer's capacity in size and leaves the real length there,
// so the header must be written after it.
std::string Zxml(const std::string& text) {
    uLongf size = compressBound(text.size());
    std::vector<Bytef> packed(size);
    EXPECT_EQ(compress(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size()), Z_OK);
    std::string out = "ZXML";
    for (uint32_t v : {static_cast<uint32_t>(size), static_cast<uint32_t>(text.size())}) {
        // Lowest byte first: 300, or 0x012C, goes out as 2C 01 00 00.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
    }
    out.append(reinterpret_cast<const char*>(packed.data()), size);
    return out;
}

class StringTableTest : public ::testing::Test {
protected:
    // Registers the stored copy, not the argument, which may be a temporary such as Zxml(kSheet).
    void Register(const char* name, const std::string& bytes) {
        mFiles.push_back(bytes);
        RegisterMemoryFile(name, mFiles.back().data(), mFiles.back().size());
    }
    // Runs before the members are destroyed, so the map is cleared while the blocks still exist.
    void TearDown() override { FileMapClear(); }
    std::list<std::string> mFiles;  // registered blocks must not move
    TempLog mLog;
};

TEST_F(StringTableTest, LookupsFillArgumentsAndReferences) {
    Register("strings.xml", kSheet);
    TStringTable table;
    ASSERT_TRUE(table.Load("strings.xml"));
    const struct {
        const char* label;
        // An argument that begins with % must be a whole reference: %name% and %% resolve, while
        // %x, a lone % and %nosuch% fail the lookup.
        std::vector<TString> arguments;
        const char* text;
    } cases[] = {
        {"level", {"3", "5"}, "Level 3 of 5"},
        {"pct", {}, "100%"},
        {"tail", {}, "50%"},      // a single '%' at the end stays
        {"open", {}, "50% off"},  // so does one without a partner
        {"six", {"1", "2", "3", "4", "5"}, "#####"},
        {"zero", {"x"}, "#####"},
        {"huge", {"x"}, "#####"},
        {"ref", {}, "Hello Ann & Bo %1%"},  // a referenced text is not filled in again
        {"labelonly", {}, ""},
        {"arg", {"%name%"}, "[Ann & Bo %1%]"},  // a label between '%' stands for its text
        {"arg", {"%%"}, "[%]"},
        {"arg", {"%x"}, "#####"},
        {"arg", {"%"}, "#####"},
        {"arg", {"%nosuch%"}, "#####"},
        {"arg", {"a %2% b"}, "[a %2% b]"},  // an argument is inserted as text
        {"arg", {"50%"}, "[50%]"},
        {"arg", {}, "#####"},
        {"entA", {}, "<b>"},
        {"bad", {}, "#####"},
        {"missing", {}, "#####"},
        {"last", {}, "end"},
    };
    for (const auto& c : cases) {
        // The exact argument count is passed, so %1% fails with none and %6% with five; %0% fails
        // because numbering starts at 1.
        TString text = table.Lookup(c.label, static_cast<int>(c.arguments.size()), c.arguments.data());
        EXPECT_STREQ(text.CStr(), c.text) << c.label << " " << (c.arguments.empty() ? "" : c.arguments[0].CStr());
    }
    // Through GetString there are always five arguments, the missing ones empty.
    EXPECT_STREQ(table.GetString("six", "1", "2", "3", "4", "5").CStr(), "#####");
    EXPECT_STREQ(table.GetString("level", "3").CStr(), "Level 3 of ");
    // A failed substitution names the outer label.
    EXPECT_TRUE(mLog.Has(" ##### : Missing string for label 'six'"));
    EXPECT_TRUE(mLog.Has(" ##### : Missing string for label 'missing'"));
}

TEST_F(StringTableTest, PackedAndPlainFilesLoadTheSameTable) {
    Register("plain.xml", kSheet);
    Register("packed.xml", Zxml(kSheet));
    TStringTable plain, packed;
    ASSERT_TRUE(plain.Load("plain.xml"));
    ASSERT_TRUE(packed.Load("packed.xml"));
    EXPECT_EQ(plain.Size(), 14u);
    EXPECT_EQ(packed.Size(), plain.Size());
    for (const char* label : {"level", "pct", "ref", "name", "labelonly", "entA", "open", "last"}) {
        EXPECT_STREQ(packed.GetString(label, "3", "5").CStr(), plain.GetString(label, "3", "5").CStr()) << label;
    }
}

TEST_F(StringTableTest, LaterFilesOverrideAndLoadStartsAfresh) {
    Register("strings.xml", kSheet);
    // Cells are paired even without closing row tags or a workbook around them: pct with 99, new
    // with fresh.
    Register("strings_extra.xml", "<Row><Data>pct</Data><Data>99</Data><Row><Data>new</Data><Data>fresh</Data>");
    TStringTable table;
    ASSERT_TRUE(table.Load("strings.xml"));
    ASSERT_TRUE(table.ParseFile("strings_extra.xml"));
    EXPECT_STREQ(table.GetString("pct").CStr(), "99");
    EXPECT_STREQ(table.GetString("new").CStr(), "fresh");
    EXPECT_STREQ(table.GetString("level", "1", "2").CStr(), "Level 1 of 2");

    ASSERT_TRUE(table.Load("strings_extra.xml"));
    EXPECT_FALSE(table.Has("level"));
    EXPECT_FALSE(table.ParseFile("nowhere.xml"));
    EXPECT_FALSE(table.ParseFile(nullptr));
    EXPECT_TRUE(table.Has("new"));
    EXPECT_FALSE(mLog.Has("nowhere"));  // a missing file is no error
}

TEST_F(StringTableTest, DamagedInputNeverCrashes) {
    const std::string packed = Zxml(kSheet);
    // The shortened packed file keeps its header and 8 bytes of the stream. The last input claims
    // a packed size of 0xFFFFFFFF with nothing behind it; the explicit length 12 keeps its zero
    // bytes, where a C string would end.
    const std::string inputs[] = {
        "<Row",
        "<Row><Data",
        "<Row><Data>",
        "<Row><Data>x",
        "<Row><Data>x</Data><Data",
        packed.substr(0, 20),  // a packed file cut short
        std::string("ZXML\xff\xff\xff\xff\x10\0\0\0", 12),
    };
    for (const std::string& input : inputs) {
        TStringTable table;
        EXPECT_TRUE(table.ParseText(input.data(), input.size()));
    }
    TStringTable table;
    ASSERT_TRUE(table.ParseText("<Row><Data>x", 12));
    // The unclosed label was stored with an empty text; an unknown label would give "#####".
    EXPECT_STREQ(table.GetString("x").CStr(), "");
}

}  // namespace
