// Script files loaded by logical name through the engine's file layer: memory files for the
// encodings and chunk forms, a disk file in a temporary user folder for real text mode.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "DialectHarness.h"
#include "core/DataFolders.h"
#include "core/FileMap.h"
#include "script/lua/lauxlib.h"
#include "script/lua/lualib.h"
#include "support/ScopeExit.h"

namespace {

// Loads scripts with luaL_loadfile under logical names and compares their results, or the status
// and message of a failure, as one string. LoadAndRun is the common path; its input comes from
// memory files with exact bytes or from disk files in a temporary folder reached through `user:`
// names. Registered files and data folders are set outside any harness and would outlast it, so
// each test that sets them also takes them back.
struct TFileCase {
    // Serves as the lookup key and also as the chunk name, which is why messages begin with it, as
    // in `scripts/crlf.lua:2:`.
    const char* name;
    // A std::string, because UTF-16 text and compiled chunks contain zero bytes at which a plain C
    // string would end.
    std::string bytes;
    const char* expected;  // the chunk's results, or its load or run error
};

// Leaves the stack empty on both sides, so one harness can serve several calls. The status number
// in the text tells a runtime error (1) from a file error (2) and a syntax error (3).
std::string LoadAndRun(TDialectHarness& h, const char* name) {
    lua_State* L = h.State();
    lua_settop(L, 0);
    int status = luaL_loadfile(L, name);
    // Runs only after a successful load, when the function is on top. After a failed load the top
    // holds the message, which must stay there for Show(-1).
    if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, 0);
    std::string out;
    if (status != 0) {
        out = "status " + std::to_string(status) + ": " + h.Show(-1);
    } else {
        // With the stack cleared at the start and LUA_MULTRET in the call, every value from index
        // 1 upwards is a result of the chunk.
        for (int i = 1; i <= lua_gettop(L); i++) out += (i > 1 ? "\t" : "") + h.Show(i);
    }
    lua_settop(L, 0);
    return out;
}

// Compiles in a harness of its own that is gone on return, so the loading test shares nothing with
// it but the bytes. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value.
std::string Compiled(const std::string& source) {
    TDialectHarness h;
    EXPECT_EQ(h.Load(source), 0);
    return h.Dump();
}

TEST(LoadFileTest, LoadsMemoryFilesByLogicalName) {
    const TFileCase cases[] = {
        {"scripts/plain.lua", "return 1, 'two'", "1\ttwo"},
        {"scripts/wide.lua", TDialectHarness::Widen("return L\"\\x263a\", 'ok'"), "L\"\\u263a\"\tok"},
        {"scripts/wide-error.lua", TDialectHarness::Widen("local x = 1\nerror('boom')"),
         "status 1: scripts/wide-error.lua:2: boom"},
        {"scripts/crlf.lua", "local x = 1\r\nerror('crlf')", "status 1: scripts/crlf.lua:2: crlf"},
        {"scripts/binary.lua", Compiled("return 40 + 2"), "42"},
        {"scripts/empty.lua", "", ""},
        {"scripts/interpreter.lua", "#!/bin/run\nerror('third')", "status 1: scripts/interpreter.lua:2: third"},
        {"scripts/syntax.lua", "return +", "status 3: scripts/syntax.lua:1: unexpected symbol near `+'"},
    };
    for (const TFileCase& c : cases) {
        // The bytes belong to the table and outlive the registration. For the empty file the
        // pointer is still not null, and the name loads as a chunk without results.
        RegisterMemoryFile(TString(c.name), c.bytes.data(), c.bytes.size());
        TDialectHarness h;
        luaopen_base(h.State());
        EXPECT_EQ(LoadAndRun(h, c.name), c.expected) << c.name;
        // A null pointer with size 0 takes the registration back while the bytes still exist.
        RegisterMemoryFile(TString(c.name), nullptr, 0);
    }
}

TEST(LoadFileTest, MissingFilesAreFileErrors) {
    TDialectHarness h;
    EXPECT_EQ(LoadAndRun(h, "scripts/nowhere.lua"),
              "status 2: cannot read scripts/nowhere.lua: No such file or directory");
    // Called directly to look at the stack: LoadAndRun left it empty, so a count of 1 means that a
    // failed load pushes its message and nothing else.
    EXPECT_EQ(luaL_loadfile(h.State(), "scripts/nowhere.lua"), LUA_ERRFILE);
    EXPECT_EQ(lua_gettop(h.State()), 1);
    // Disk paths are not logical names: the engine's scripts reach only what the layer maps.
    EXPECT_EQ(LoadAndRun(h, "/etc/hostname"), "status 2: cannot read /etc/hostname: No such file or directory");
}

TEST(LoadFileTest, ReadsDiskFilesThroughTheUserFolder) {
    // A writable array, since mkdtemp replaces the six X characters in place.
    char folder[] = "/tmp/loadfile-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string root = std::string(folder) + "/";
    SetDataFolders(TString(root.c_str()), TString(), TString());
    // Declared before any further ASSERT, because a failing one returns from the test at once and
    // the folder setting and files must still be undone. It refers to the folder array, which is
    // declared earlier and so outlives it.
    const TScopeExit restore([&folder] {
        SetDataFolders(TString(), TString(), TString());
        std::filesystem::remove_all(folder);
    });
    const struct {
        const char* file;
        std::string bytes;
        const char* expected;
    } cases[] = {
        {"text.lua", "local t = {}\r\nt[1] = 'a\\\r\nb'\r\nreturn t[1]", "a\nb"},
        {"wide.lua", TDialectHarness::Widen("return L\"w\", 3"), "L\"w\"\t3"},
    };
    TDialectHarness h;
    for (const auto& c : cases) {
        std::string path = root + c.file;
        // Binary mode writes the CR LF pairs and the UTF-16 bytes unchanged; dropping the CR is
        // then up to the loading side, where the string must come out as `a`, newline, `b`.
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), out);
        std::fclose(out);
        EXPECT_EQ(LoadAndRun(h, (std::string("user:") + c.file).c_str()), c.expected) << c.file;
        std::remove(path.c_str());
    }
    // The base library's loaders take the same names.
    luaopen_base(h.State());
    std::string path = root + "module.lua";
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("return 'from dofile'", out);
    std::fclose(out);
    EXPECT_EQ(h.Run("return dofile('user:module.lua')"), "from dofile");
    std::remove(path.c_str());
    // A folder is there but cannot be read: the reason is the folder, not a missing file.
    std::filesystem::create_directory(root + "scripts");
    EXPECT_EQ(LoadAndRun(h, "user:scripts"), "status 2: cannot read user:scripts: Is a directory");
}

}  // namespace
