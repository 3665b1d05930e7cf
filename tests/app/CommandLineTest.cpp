/*
 * Checks the command line parsers one by one with tables of input and expected result, without
 * starting an application. The cases pin down where a value ends, what counts as present but
 * empty, and which keys a host may not set. ApplicationTest relies on the same rules when it
 * passes whole command lines through RunApplication.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Writes the pairs as "[key=value]" in the order found, so one string comparison covers their
// number, order and content.
std::string Pairs(const char* commandLine) {
    std::string out;
    for (const auto& [key, value] : ParseOptionPairs(commandLine)) {
        out += std::string("[") + key.CStr() + "=" + value.CStr() + "]";
    }
    return out;
}

TEST(CommandLineTest, OptionPairs) {
    const struct {
        const char* commandLine;
        const char* pairs;
    } cases[] = {
        {"options=a=1&b=2", "[a=1][b=2]"},
        {"options=a=1 b=2", "[a=1][b=2]"},          // the blank ends the value, the loop goes on
        {"options=a=1 b=2&c=3", "[a=1 b=2][c=3]"},  // a later '&' takes the blank into the value
        {"options= a=1", ""},                       // a blank right behind the switch
        {"options=a=1&", "[a=1]"},                  // an empty remainder stops
        {"-x options=k=v -y", "[k=v]"},             // "-y" has no '=': the loop stops
        {"options=novalue", ""},
        {"options=k=", "[k=]"},
        {"no switch here a=1", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Pairs(c.commandLine), c.pairs) << c.commandLine;
    // A null command line is allowed and gives no pairs.
    EXPECT_TRUE(ParseOptionPairs(nullptr).empty());
}

TEST(CommandLineTest, OnlyTheDeveloperCodeKeysAreGuarded) {
    for (const char* key : {"computerid", "cheatmode", "cheatcode"}) {
        EXPECT_TRUE(IsDeveloperCodeSetting(key)) << key;
    }
    // The match is exact: "CheatMode" differs from the guarded "cheatmode" only in case and is not
    // guarded, nor is the empty key.
    for (const char* key :
         {"installkey", "gamename", "version", "buildtag", "startupdir", "encryptionkey", "CheatMode", ""}) {
        EXPECT_FALSE(IsDeveloperCodeSetting(key)) << key;
    }
}

TEST(CommandLineTest, CheatCode) {
    const struct {
        const char* commandLine;
        bool present;
        const char* code;
    } cases[] = {
        {"--cheat ABCDEFGHIJKL", true, "ABCDEFGHIJKL"},
        {"-x --cheat=ABC -y", true, "ABC -y"},  // the rest of the line, one separator skipped
        {"--cheat", true, ""},                  // at the very end: nothing to read past
        {"--cheat ", true, ""},
        {"-cheat ABC", false, ""},
    };
    for (const auto& c : cases) {
        // Starts empty for each case, as the row without the switch expects an empty code together
        // with false.
        TString code;
        EXPECT_EQ(CheatCodeFromCommandLine(c.commandLine, &code), c.present) << c.commandLine;
        EXPECT_STREQ(code.CStr(), c.code) << c.commandLine;
    }
}

TEST(CommandLineTest, WindowNumber) {
    const struct {
        const char* commandLine;
        bool present;
        uintptr_t number;
    } cases[] = {
        {"-wnd=1a2B", true, 0x1a2b}, {"-wnd=0", true, 0},         {"-wnd=", true, 0}, {"-wnd=zz", true, 0},
        {"-wnd=-5", true, 0},        {"x -wnd=10 y", true, 0x10}, {"-wnd", false, 0},
    };
    for (const auto& c : cases) {
        // 77 is in no row, so a parser that reports a number without storing it is caught. What it
        // holds when the switch is absent is left open.
        uintptr_t number = 77;
        bool present = WindowNumberFromCommandLine(c.commandLine, &number);
        EXPECT_EQ(present, c.present) << c.commandLine;
        if (present) {
            // Digits are hexadecimal: "10" is 16. Text that does not start with a hex digit, such
            // as "zz" or "-5", counts as present with number 0, which the application then refuses
            // with exit code -1.
            EXPECT_EQ(number, c.number) << c.commandLine;
        }
    }
}

TEST(CommandLineTest, WorkingFolder) {
    const struct {
        const char* commandLine;
        const char* folder;
    } cases[] = {
        {"-wd=\"/tmp/my games/x\" -y", "/tmp/my games/x"},
        {"-wd=/tmp/my games", "/tmp/my"},
        {"-wd=\"/tmp/open", "/tmp/open"},  // no closing quote: to the end
        {"-wd=", ""},
    };
    for (const auto& c : cases) {
        TString folder;
        // An empty folder after "-wd=" still counts as present; only a missing switch gives false.
        EXPECT_TRUE(WorkingFolderFromCommandLine(c.commandLine, &folder)) << c.commandLine;
        EXPECT_STREQ(folder.CStr(), c.folder) << c.commandLine;
    }
    TString folder;
    EXPECT_FALSE(WorkingFolderFromCommandLine("-w=/x", &folder));
}

TEST(CommandLineTest, SingleInstanceName) {
    // Separators and the drive colon are dropped and letters become lower case, while the dot of
    // ".EXE" stays. Paths that differ only in case therefore share one instance name.
    EXPECT_STREQ(SingleInstanceBaseName("/opt/Games/Foo/FOO").CStr(), "optgamesfoofoo");
    EXPECT_STREQ(SingleInstanceBaseName("C:\\GAMES\\FOO\\FOO.EXE").CStr(), "cgamesfoofoo.exe");
}

}  // namespace
