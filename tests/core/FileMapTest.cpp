/*
 * Checks how logical names lead to disk files, pack entries or memory blocks through the global
 * file map. Most tests lay out files, set the data folders and then call FileMapInit, which scans
 * them. Map keys are lower-cased, while the values keep the spelling on disk, so any case of a
 * name finds the file. Some names are resolved without a stored key, and an open can add one, so
 * the order of calls within a test matters.
 */
#include "FileTestSupport.h"

#include "core/File.h"

#include <algorithm>
#include <thread>

namespace {

using namespace filetest;

class FileMapTest : public TFileLayerTest {
protected:
    // assets/ with loose files and a pack, a user folder with files and a subfolder.
    void BuildTree() {
        WriteBytes(root / "assets/images/Logo.PNG", "logo");
        WriteBytes(root / "assets/data/a.txt", "loose a");
        // data/a.txt exists both loose and in the pack, with different bytes, so a read shows
        // which one won.
        WriteBytes(root / "assets/game.qmp",
                   BuildPack({{"data/a.txt", "packed a"}, {"Other/B.txt", "packed b"}, {"data/only.txt", "only"}}));
        // The folders have to be set before the scan, or it finds nothing under "user:".
        UseDataFolders();
        WriteBytes(root / "user/Save.dat", "save");
        WriteBytes(root / "user/zeta.txt", "z");
        WriteBytes(root / "user/Sub/x.txt", "x");
        FileMapInit();
    }

    std::string ReadByName(const std::string& name, int mode = kFileReadBinary) {
        TFile file;
        // The marker keeps a failed open apart from an empty file.
        if (!file.Open(TString(name.c_str()), mode)) return "<closed>";
        std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
        // Cut to the count actually read, since a text read can deliver less than GetLength.
        bytes.resize(static_cast<size_t>(file.Read(bytes.data(), static_cast<int>(bytes.size()))));
        return bytes;
    }
};

TEST_F(FileMapTest, LogicalNamesResolve) {
    BuildTree();
    // Ends in a slash already, so user + "/Save.dat" holds two in a row. The comparison is on the
    // exact text and expects both.
    const std::string user = UserFolder();
    const std::string logo = "assets/images/Logo.PNG";
    struct Case {
        std::string name;
        // Empty when the name leads nowhere. A "user:" or "desktop:" name without a file still
        // gives the path where one would be made, but an assets name does not. Climbing out with
        // "..", an absolute path without "::" and a folder all give nothing, and a "::" path comes
        // back in its spelling on disk.
        std::string resolved;
    } cases[] = {
        {"images/logo.png", logo},
        {"Images/Logo.PNG", logo},
        {"assets/images/logo.png", logo},
        {"Assets\\images/logo.png", logo},
        // After the assets prefix a backslash is part of the key.
        {"images\\logo.png", ""},
        {"assets\\images\\logo.png", ""},
        // A loose file replaces the pack's entry of the same name.
        {"data/a.txt", "assets/data/a.txt"},
        {"user:save.dat", user + "/Save.dat"},
        {"USER:Sub/X.TXT", user + "/Sub/x.txt"},
        {"user:missing.txt", user + "/missing.txt"},
        {"desktop:note.txt", (root / "desktop").string() + "/note.txt"},
        {"user:../escape.txt", ""},
        {"common:a\\..\\..\\x", ""},
        {"no/such/file", ""},
        {(root / "assets/data/a.txt").string(), ""},
        {"::" + (root / "assets/images/Logo.PNG").string(), (root / "assets/images/Logo.PNG").string()},
        {"::" + (root / "ASSETS/IMAGES/logo.png").string(), (root / "assets/images/Logo.PNG").string()},
        {"::" + (root / "assets/images/none.png").string(), ""},
        {"::" + (root / "assets").string(), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Resolve(c.name), c.resolved) << c.name;
    // The value of a packed file begins with "@" and the pack's number. Only that part is
    // compared, as the rest depends on the layout of the pack.
    EXPECT_EQ(Resolve("other/b.txt").substr(0, 3), "@0:");
    EXPECT_EQ(Resolve("data/only.txt").substr(0, 3), "@0:");
    EXPECT_EQ(ReadByName("Other/B.txt"), "packed b");
    EXPECT_EQ(ReadByName("data/a.txt"), "loose a");
    EXPECT_EQ(ReadByName("assets/images/logo.png"), "logo");
}

TEST_F(FileMapTest, RealPathsNeverEnterTheMap) {
    BuildTree();
    std::string path = (root / "assets/data/a.txt").string();
    EXPECT_EQ(Resolve("::" + path), path);
    // Removing the file between two lookups of the same path exposes an answer kept from the
    // first.
    fs::remove(path);
    EXPECT_EQ(Resolve("::" + path), "");
    // Other threads can change the map, so it is walked under the layer's lock.
    TFileLayerLock lock(FileLayerMutex());
    for (const auto& [key, value] : gFileMap) EXPECT_NE(std::string(key.CStr()).substr(0, 2), "::") << key.CStr();
}

TEST_F(FileMapTest, UnsetFoldersResolveNothing) {
    WriteBytes(root / "assets/a.txt", "a");
    FileMapInit();
    for (const char* name : {"user:a.txt", "common:a.txt", "desktop:a.txt"}) {
        EXPECT_EQ(Resolve(name), "") << name;
        // Opening for writing has to fail as well, so that no file lands in some other folder.
        EXPECT_FALSE(TFile().Open(TString(name), kFileWriteBinary)) << name;
    }
    EXPECT_EQ(Resolve("a.txt"), "assets/a.txt");
}

TEST_F(FileMapTest, FolderNamesMatchFilesOfAnyCase) {
    UseDataFolders();
    FileMapInit();
    // Created after the scan, with capitals the lower-cased logical name no longer has.
    WriteBytes(root / "user/Profiles/Prefs.DAT", "prefs");
    // Both the folder and the file name are matched without regard to case.
    EXPECT_EQ(Resolve("user:profiles/prefs.dat"), UserFolder() + "Profiles/Prefs.DAT");
    EXPECT_EQ(ReadByName("user:Profiles/Prefs.dat"), "prefs");
}

TEST_F(FileMapTest, FileExistsFollowsTheMap) {
    UseDataFolders();
    FileMapInit();
    // Asking does not store the name, but the failed open on the next line does. From then on
    // FileExists answers true without a file, until FileMapClear forgets the name.
    EXPECT_FALSE(FileExists(TString("user:Prefs.dat")));
    EXPECT_FALSE(TFile().Open(TString("user:Prefs.dat"), kFileReadBinary));
    // The failed open stored the name, and a stored name keeps resolving.
    EXPECT_TRUE(FileExists(TString("user:Prefs.dat")));
    FileMapClear();
    EXPECT_FALSE(FileExists(TString("user:Prefs.dat")));
    WriteBytes(root / "user/prefs.dat", "p");
    EXPECT_TRUE(FileExists(TString("user:Prefs.dat")));
}

TEST_F(FileMapTest, WritingBelowTheUserFolderCreatesItsFolders) {
    UseDataFolders();
    TFile file;
    ASSERT_TRUE(file.Open(TString("user:a/b/c.txt"), kFileWriteBinary));
    EXPECT_EQ(file.Write("abc", 3), 3);
    // A rewritten file gets its contents at the close, so this comes before the read.
    file.Close();
    EXPECT_TRUE(fs::is_directory(root / "user/a/b"));
    EXPECT_EQ(ReadBytes(root / "user/a/b/c.txt"), "abc");
}

TEST_F(FileMapTest, FindNextWalksKeysInOrder) {
    BuildTree();
    auto walk = [](const char* prefix, bool recursive) {
        std::vector<std::string> keys;
        // The same string goes into every call: empty at first, then holding the key found last.
        TString name;
        while (FileMapFindNext(TString(prefix), &name, recursive)) keys.push_back(name.CStr());
        return keys;
    };
    // The prefix is matched in any case. Without recursion user:sub/x.txt is left out, because a
    // slash follows the prefix.
    EXPECT_EQ(walk("USER:", false), (std::vector<std::string>{"user:save.dat", "user:zeta.txt"}));
    EXPECT_EQ(walk("user:", true), (std::vector<std::string>{"user:save.dat", "user:sub/x.txt", "user:zeta.txt"}));
    // Loose and packed files share the walk, and data/a.txt appears once although both have it.
    EXPECT_EQ(walk("data/", false), (std::vector<std::string>{"data/a.txt", "data/only.txt"}));
    EXPECT_EQ(walk("nothing:", true), std::vector<std::string>{});
}

TEST_F(FileMapTest, MemoryFilesOpenByName) {
    static const char kBytes[] = "in memory";
    RegisterMemoryFile(TString("Mem/Block.bin"), kBytes, 9);
    EXPECT_EQ(ReadByName("mem/block.bin"), "in memory");
    TFile writer;
    EXPECT_FALSE(writer.Open(TString("mem/block.bin"), kFileWriteBinary));
    // A null block removes the registration, again under any spelling of the name.
    RegisterMemoryFile(TString("mem/block.bin"), nullptr, 0);
    EXPECT_EQ(ReadByName("mem/block.bin"), "<closed>");
}

TEST_F(FileMapTest, LinkLoopsDoNotHangTheScan) {
    WriteBytes(root / "assets/a.txt", "a");
    // The link leads back to its own parent, so following it without a bound would give loop/loop/
    // and so on for ever. One level through it still has to resolve.
    fs::create_directory_symlink(root / "assets", root / "assets/loop");
    FileMapInit();
    EXPECT_EQ(Resolve("a.txt"), "assets/a.txt");
    EXPECT_EQ(Resolve("loop/a.txt"), "assets/loop/a.txt");
}

TEST_F(FileMapTest, AWorkerThreadWritesWhileTheMapIsRebuilt) {
    BuildTree();
    std::thread worker([] {
        for (int i = 0; i < 100; ++i) {
            TFile out;
            // The file leaves scope in every round, so each reply is finished before the next
            // begins.
            if (out.Open(TString("user:http/reply.txt"), kFileWriteBinary)) out.Write("reply", 5);
        }
    });
    for (int i = 0; i < 20; ++i) {
        FileMapClear();
        FileMapInit();
        // EXPECT and not ASSERT: an early return would destroy a thread that is still joinable,
        // which ends the program.
        EXPECT_EQ(Resolve("images/logo.png"), "assets/images/Logo.PNG");
    }
    worker.join();
    EXPECT_EQ(ReadBytes(root / "user/http/reply.txt"), "reply");
}

}  // namespace
