/*
 * Checks the folder and path queries, the directory scanner, the lookup that ignores case and the
 * library loader against real folders. The base fixture gives every test an empty root and makes
 * it the current folder, so expected paths are built from root. Queries that read environment
 * variables are steered by a scoped object, which has to be alive while they run.
 */
#include "FileTestSupport.h"

#include "core/DirScanner.h"
#include "os/system/DynamicLibrary.h"
#include "os/system/Paths.h"

#include <cstdlib>
#include <fstream>

namespace {

using namespace filetest;

// Points an environment variable elsewhere for one test.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const std::string& value) : mName(name) {
        const char* old = std::getenv(name);
        // An unset variable and an empty one are different states, so the flag is kept apart from
        // the saved text. The text is copied because setenv may invalidate the pointer that getenv
        // returned.
        mHad = old != nullptr;
        if (mHad) mOld = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~TScopedEnv() {
        if (mHad)
            ::setenv(mName, mOld.c_str(), 1);
        else
            ::unsetenv(mName);
    }

private:
    // Kept as a pointer, not copied, so the name has to outlive the object; the tests pass string
    // literals.
    const char* mName;
    std::string mOld;
    bool mHad;
};

class DataFoldersTest : public TFileLayerTest {};

TEST_F(DataFoldersTest, UserAndCommonFoldersAreMadeBelowTheDataRoot) {
    TScopedEnv data("XDG_DATA_HOME", (root / "xdg").string());
    char out[512];
    ASSERT_EQ(GetUserDataFolder(false, "Game", out, sizeof out), 0);
    EXPECT_EQ(std::string(out), (root / "xdg/Quenmoor/Game").string() + "/");
    EXPECT_TRUE(fs::is_directory(out));
    // The true flag inserts all-users between the data root and the rest of the path.
    ASSERT_EQ(GetUserDataFolder(true, "Game", out, sizeof out), 0);
    EXPECT_EQ(std::string(out), (root / "xdg/all-users/Quenmoor/Game").string() + "/");
    EXPECT_TRUE(fs::is_directory(out));
}

TEST_F(DataFoldersTest, UserDataFolderArguments) {
    TScopedEnv data("XDG_DATA_HOME", (root / "xdg").string());
    const std::string expected = (root / "xdg/Quenmoor/g").string() + "/";
    const int length = static_cast<int>(expected.size());
    // The marker text shows that a call with too little room leaves the buffer alone. A size equal
    // to the path length lacks the byte for the terminator, so the call returns that length; one
    // byte more succeeds with 0.
    char out[512] = "untouched";
    EXPECT_EQ(GetUserDataFolder(false, "g", out, length), length);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(GetUserDataFolder(false, "g", out, length + 1), 0);
    EXPECT_EQ(std::string(out), expected);
    // Bad arguments give -1, which cannot be mistaken for a needed length. A name that climbs out
    // with ".." counts as one.
    EXPECT_EQ(GetUserDataFolder(false, nullptr, out, sizeof out), -1);
    EXPECT_EQ(GetUserDataFolder(false, "g", nullptr, 10), -1);
    EXPECT_EQ(GetUserDataFolder(false, "../../elsewhere", out, sizeof out), -1);
}

TEST_F(DataFoldersTest, DesktopComesFromTheUserDirsFile) {
    TScopedEnv home("HOME", (root / "home").string());
    TScopedEnv config("XDG_CONFIG_HOME", (root / "config").string());
    char out[512];
    // No user-dirs.dirs exists yet, so the answer falls back to Desktop below HOME.
    ASSERT_EQ(GetDesktopFolder(out, sizeof out), 0);
    EXPECT_EQ(std::string(out), (root / "home/Desktop").string());

    // The comment line has to be skipped, $HOME replaced by the scoped value and the closing slash
    // dropped.
    WriteBytes(root / "config/user-dirs.dirs", "# written by a tool\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch/\"\n");
    ASSERT_EQ(GetDesktopFolder(out, sizeof out), 0);
    EXPECT_EQ(std::string(out), (root / "home/Schreibtisch").string());
    EXPECT_EQ(GetDesktopFolder(out, 3), static_cast<int>((root / "home/Schreibtisch").string().size()));
}

TEST_F(DataFoldersTest, FullPathsAreWorkedOutFromTheText) {
    const std::string cwd = root.string();
    // None of these paths exists, so the results come from the text alone. Doubled slashes
    // collapse, a closing slash stays, a backslash counts as a slash, and one ".." too many stops
    // at "/".
    struct Case {
        const char* name;
        std::string full;
    } cases[] = {
        {"a/../b", cwd + "/b"},
        {"./x//y/", cwd + "/x/y/"},
        {"/p/q/../../..", "/"},
        {"dir\\file", cwd + "/dir/file"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(GetFullPath(c.name).CStr()), c.full) << c.name;
    EXPECT_EQ(std::string(GetFullPath(nullptr).CStr()), "");
}

TEST_F(DataFoldersTest, ProgramAndCurrentFolder) {
    // Ties the test to the name of its executable; renaming the build target breaks it.
    EXPECT_EQ(fs::path(os::GetExecutablePath()).filename(), "core_tests");
    fs::create_directories(root / "elsewhere");
    // TearDown returns to the previous folder before it deletes the tree, so the test need not
    // move back.
    ASSERT_TRUE(os::SetCurrentFolder((root / "elsewhere").string()));
    EXPECT_EQ(os::GetCurrentFolder(), (root / "elsewhere").string());
    EXPECT_FALSE(os::SetCurrentFolder((root / "missing").string()));
    EXPECT_FALSE(os::SetCurrentFolder(""));
}

TEST_F(DataFoldersTest, ScannerListsEntriesInByteOrder) {
    for (const char* name : {"b.txt", "B.txt", "a.txt", "_x"}) WriteBytes(root / "scan" / name, "");
    fs::create_directories(root / "scan/sub");
    // The second argument of Next also selects what is listed: with null, folders are left out;
    // with a pointer, they appear and are flagged.
    auto list = [&](bool withFolders) {
        TDirScanner scanner;
        // EXPECT is needed here because ASSERT returns without a value, which a lambda returning a
        // list cannot do.
        EXPECT_TRUE(scanner.Open((root / "scan/").c_str()));
        std::vector<std::string> names;
        TString name;
        bool isFolder = false;
        while (scanner.Next(&name, withFolders ? &isFolder : nullptr))
            names.push_back(std::string(name.CStr()) + (withFolders && isFolder ? "/" : ""));
        EXPECT_FALSE(scanner.Next(&name, nullptr));
        return names;
    };
    // Byte order puts 'B' (0x42) before '_' (0x5F) and both before 'a' (0x61).
    EXPECT_EQ(list(false), (std::vector<std::string>{"B.txt", "_x", "a.txt", "b.txt"}));
    EXPECT_EQ(list(true), (std::vector<std::string>{"B.txt", "_x", "a.txt", "b.txt", "sub/"}));
    TDirScanner none;
    EXPECT_FALSE(none.Open((root / "missing").c_str()));
    TString name;
    EXPECT_FALSE(none.Next(&name, nullptr));
}

TEST_F(DataFoldersTest, CaseInsensitiveLookupPrefersTheExactName) {
    // Two names that differ only in case need a file system that tells them apart.
    WriteBytes(root / "Mixed/File.TXT", "upper");
    WriteBytes(root / "Mixed/file.txt", "lower");
    std::string found;
    ASSERT_TRUE(os::FindIgnoringCase((root / "mixed/FILE.txt").string(), &found));
    EXPECT_EQ(found, (root / "Mixed/File.TXT").string());
    ASSERT_TRUE(os::FindIgnoringCase((root / "mixed/file.txt").string(), &found));
    EXPECT_EQ(found, (root / "Mixed/file.txt").string());
    EXPECT_FALSE(os::FindIgnoringCase((root / "mixed/none.txt").string(), &found));
}

TEST_F(DataFoldersTest, LibrariesLoadOnlyByAbsolutePath) {
    os::DynamicLibrary library;
    // Refused although zlib is already loaded in this process, so the refusal is about the bare
    // name.
    EXPECT_FALSE(library.Open("libz.so.1"));
    EXPECT_FALSE(library.Open((root / "missing.so").string()));
    EXPECT_FALSE(library.LastError().empty());
    // zlib is linked into this program, so its file is mapped and has a path.
    std::ifstream maps("/proc/self/maps");
    std::string line, zlib;
    // A maps line has its path last, starting at the first slash. Later matches overwrite earlier
    // ones, which name the same library.
    while (std::getline(maps, line))
        if (line.find("/libz.so") != std::string::npos) zlib = line.substr(line.find('/'));
    ASSERT_FALSE(zlib.empty());
    ASSERT_TRUE(library.Open(zlib)) << library.LastError();
    EXPECT_NE(library.Symbol("zlibVersion"), nullptr);
    EXPECT_EQ(library.Symbol("no_such_symbol_here"), nullptr);
}

}  // namespace
