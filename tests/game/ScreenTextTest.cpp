// Texts the screens build: player names written into script source, and the credits file
// taken apart into its columns.

#include <gtest/gtest.h>

#include <string>

#include "screens/ScreenSupport.h"
#include "screens/TCredits.h"
#include "script/Script.h"

namespace {

TEST(LuaQuote, EveryNameReadsBackAsTheSameBytes) {
    // Quotes, backslashes and line breaks could end or break a literal. In "bell\a7" a digit
    // follows a control character: written as the short decimal escape \7, Lua would read \77
    // instead.
    const std::string names[] = {"Ann",     "O'Brien",           "back\\slash", "two\nlines",    "tab\there",
                                 "bell\a7", "\xC3\xA9t\xC3\xA9", "]]--[[",      "'; os=nil; x='"};
    for (const std::string& name : names) {
        // A new script for each name, so `back` cannot still hold the previous one.
        TScript script;
        const TString quoted = LuaQuote(TString(name.data(), static_cast<unsigned>(name.size())));
        script.DoLuaString(TString("back = ") + quoted);
        lua_State* L = script.GetState();
        lua_pushstring(L, "back");
        lua_gettable(L, LUA_GLOBALSINDEX);
        ASSERT_TRUE(lua_isstring(L, -1)) << quoted.CStr();
        // Built with its length, so the comparison covers all the bytes and does not stop at a
        // zero.
        EXPECT_EQ(std::string(lua_tostring(L, -1), lua_strlen(L, -1)), name) << quoted.CStr();
    }
}

TEST(CreditsFile, LinesSplitIntoAlignedColumnsWithHeadersInColour) {
    const TCredits::TColumns columns =
        TCredits::ReadColumns(TString("::") + TEST_DATA_DIR + "/credits.txt", "11223344");
    const std::string open = "<font color='11223344'>";
    EXPECT_EQ(std::string(columns.full.CStr()),
              "\n" + open + "Team</font>\n\n\n\nThanks to " + open + "everyone</font>\n\nlast line without an end\n");
    // All three texts have eight line breaks, which keeps their rows level: a row used in one
    // column is blank in the others. Only the first bar splits a line, so "at|first" keeps its
    // own.
    EXPECT_EQ(std::string(columns.left.CStr()), "\n\nDesign\nCode\n\n\nSplit\n\n");
    EXPECT_EQ(std::string(columns.right.CStr()), "\n\nAnn\nBob\n\n\nat|first\n\n");
}

TEST(CreditsFile, AMissingFileGivesEmptyColumns) {
    const TCredits::TColumns columns = TCredits::ReadColumns("::/nonexistent/credits.txt", "ffffffff");
    // The opening line break is there even when nothing could be read.
    EXPECT_STREQ(columns.full.CStr(), "\n");
    EXPECT_STREQ(columns.left.CStr(), "\n");
}

}  // namespace
