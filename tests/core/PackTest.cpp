/*
 * Loads packs built in memory and checks which entries reach the file map and what reading them
 * gives. Load puts a pack below assets/ and passes it to LoadFlatFilePack, which enters each
 * usable entry in gFileMap under its lower-cased name, with a value that starts with the pack's
 * number. Read then opens entries by name like any other file. The map and the pack list are
 * global, so the tests rely on the base fixture emptying both.
 */
#include "FileTestSupport.h"

#include "core/File.h"

namespace {

using namespace filetest;

class PackTest : public TFileLayerTest {
protected:
    // Writes the pack as assets/<file> and loads it under its "::" name. A pack is replaced
    // the way an installer replaces it: a new file renamed over the old one.
    void Load(const std::string& file, const std::string& bytes) {
        WriteBytes(root / "assets" / (file + ".new"), bytes);
        // Writing over the old file in place would change the bytes under an entry that is still
        // open; the reload test depends on the rename.
        fs::rename(root / "assets" / (file + ".new"), root / "assets" / file);
        LoadFlatFilePack(gFileMap, TString(("::assets/" + file).c_str()));
    }

    static std::string Read(const char* name, int mode = kFileReadBinary) {
        TFile file;
        if (!file.Open(TString(name), mode)) return "<closed>";
        // One byte more than the length is requested, so a read that ran past the entry into its
        // neighbour would show up.
        std::string bytes(static_cast<size_t>(file.GetLength()) + 1, '\0');
        bytes.resize(static_cast<size_t>(file.Read(bytes.data(), static_cast<int>(bytes.size()))));
        return bytes;
    }

    static size_t PackCount() {
        TFileLayerLock lock(FileLayerMutex());
        return gFlatFilePacks.size();
    }
};

TEST_F(PackTest, EmptyPackMapsAndAddsNothing) {
    Load("empty.qmp", BuildPack({}));
    EXPECT_EQ(PackCount(), 1u);
    // PackCount takes this lock itself, so it is called before the lock is held here.
    TFileLayerLock lock(FileLayerMutex());
    EXPECT_TRUE(gFileMap.empty());
    EXPECT_NE(gFlatFilePacks[0].GetView(), nullptr);
}

TEST_F(PackTest, LaterDuplicateWinsUnderTheLowerCaseName) {
    // Both names lower to data/a.txt, and the second entry overwrites the first under that key.
    Load("dup.qmp", BuildPack({{"Data/A.txt", "first"}, {"data/a.txt", "second"}}));
    EXPECT_EQ(Read("data/a.txt"), "second");
    EXPECT_EQ(Read("DATA/A.TXT"), "second");
}

TEST_F(PackTest, DamagedIndexesKeepWhatIsSound) {
    // The data of one.txt lies inside the header, so it stays in range when the index is cut.
    std::string sound = BuildPack({{"one.txt", "", 0, 4}, {"two.txt", "22"}});
    // In the wrapping case 20 + 0xFFFFFFF0 is 0x100000004, which is 4 in 32 bits and would look in
    // range. The sum has to be checked in a wider type.
    struct Case {
        const char* what;
        // The cut at 8 + 16 + 5 keeps the header, the whole first entry (one length byte, seven of
        // name, eight for offset and size) and five bytes of the second.
        std::string bytes;
        std::vector<std::string> present, absent;
        // Null where no log text is checked.
        const char* logged;
    } cases[] = {
        {"index cut inside the second entry",
         sound.substr(0, 8 + 16 + 5),
         {"one.txt"},
         {"two.txt"},
         "index ends after 1 of 2"},
        {"count larger than the index",
         BuildPack({{"one.txt", "1"}}, 1000000),
         {"one.txt"},
         {},
         "index ends after 1 of 1000000"},
        {"entry beyond the end",
         BuildPack({{"one.txt", "1"}, {"far.txt", "", 1u << 30, 4}}),
         {"one.txt"},
         {"far.txt"},
         "lies beyond the end of the file"},
        {"size wrapping past 32 bits",
         BuildPack({{"wrap.txt", "", 20, 0xFFFFFFF0u}, {"one.txt", "1"}}),
         {"one.txt"},
         {"wrap.txt"},
         "lies beyond the end of the file"},
        {"other magic", "QMPX" + sound.substr(4), {}, {"one.txt", "two.txt"}, nullptr},
        {"no entry count", "QMPK\x01", {}, {"one.txt"}, "has no entry count"},
        {"empty name", BuildPack({{"", "x"}, {"one.txt", "1"}}), {"one.txt"}, {}, "empty name"},
    };
    for (const Case& c : cases) {
        // The cases reuse the same entry names, so without the reset an entry from an earlier case
        // could pass as present.
        ResetFileLayer();
        Load("p.qmp", c.bytes);
        for (const std::string& name : c.present) EXPECT_NE(Read(name.c_str()), "<closed>") << c.what << ": " << name;
        for (const std::string& name : c.absent) EXPECT_EQ(Resolve(name), "") << c.what << ": " << name;
        if (c.logged) {
            EXPECT_NE(LogText().find(c.logged), std::string::npos) << c.what;
        }
    }
}

TEST_F(PackTest, EntriesReadLikeFiles) {
    Load("text.qmp", BuildPack({{"lines.txt", "a\r\nb\r\n"}, {"ten.bin", "0123456789"}}));
    EXPECT_EQ(Read("lines.txt", kFileReadText), "a\nb\n");
    EXPECT_EQ(Read("lines.txt", kFileReadBinary), "a\r\nb\r\n");

    TFile file;
    ASSERT_TRUE(file.Open(TString("ten.bin"), kFileReadBinary));
    // Each step starts where the one before ended. In ten bytes, 20 stops at 10, three before the
    // end is 7, two back is 5, fifty back stops at 0, and the last lands on 4, where the read
    // below finds '4'.
    struct Step {
        long offset;
        int origin;
        long position;
    } steps[] = {
        {20, kSeekStart, 10}, {-3, kSeekEnd, 7}, {-2, kSeekCurrent, 5}, {-50, kSeekCurrent, 0}, {4, kSeekStart, 4}};
    for (const Step& s : steps) {
        file.Seek(s.offset, s.origin);
        EXPECT_EQ(file.Tell(), s.position) << s.offset << "/" << s.origin;
    }
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1), 1);
    EXPECT_EQ(byte, '4');
    file.Ungetc();
    EXPECT_EQ(file.Tell(), 4);
    // Pack entries cannot be written; the call reports 0 bytes.
    EXPECT_EQ(file.Write("x", 1), 0);
    file.Seek(0, kSeekEnd);
    // True as soon as the position is at the end, without a failed read first as C's feof needs.
    EXPECT_TRUE(file.Eof());
    EXPECT_EQ(file.Read(&byte, 1), 0);
}

TEST_F(PackTest, ReloadKeepsThePackNumberAndRereadsTheIndex) {
    Load("a.qmp", BuildPack({{"x.txt", "old"}}));
    Load("b.qmp", BuildPack({{"y.txt", "y"}}));
    EXPECT_EQ(Resolve("y.txt").substr(0, 3), "@1:");

    TFile stillOpen;
    ASSERT_TRUE(stillOpen.Open(TString("x.txt"), kFileReadBinary));
    Load("a.qmp", BuildPack({{"x.txt", "newer"}, {"z.txt", "z"}}));
    // Loading the same name again reuses its slot, so values that refer to "@1:" still mean the
    // other pack.
    EXPECT_EQ(PackCount(), 2u);
    EXPECT_EQ(Resolve("z.txt").substr(0, 3), "@0:");
    EXPECT_EQ(Read("x.txt"), "newer");
    // The entry opened before the reload still reads the bytes it was opened on.
    char old[3];
    EXPECT_EQ(stillOpen.Read(old, 3), 3);
    EXPECT_EQ(std::string(old, 3), "old");
}

TEST_F(PackTest, EntriesOfAMissingPackFailAtOpen) {
    {
        // The inner block releases the lock before Load and Read run.
        TFileLayerLock lock(FileLayerMutex());
        // Entries made by hand: one names a pack that is not loaded, the other has a letter where
        // a number belongs.
        gFileMap[TString("ghost.txt")] = TString("@7:0,1");
        gFileMap[TString("garbled.txt")] = TString("@0:x,1");
    }
    // Gives pack 0 a real file, so the garbled entry fails because of its text and not for want of
    // a pack.
    Load("small.qmp", BuildPack({{"in.txt", "abc"}}));
    EXPECT_EQ(Read("ghost.txt"), "<closed>");
    EXPECT_EQ(Read("garbled.txt"), "<closed>");
    EXPECT_NE(LogText().find("error reading @7:0,1 from flat file"), std::string::npos);
}

TEST_F(PackTest, PacksOfTheAssetsFolderLoadBeforeItsLooseFiles) {
    WriteBytes(root / "assets/data/a.txt", "loose");
    WriteBytes(root / "assets/base.qmp", BuildPack({{"data/a.txt", "packed"}, {"data/b.txt", "b"}}));
    WriteBytes(root / "assets/readme.txt", "not a pack");
    FileMapInit();
    // Only the .qmp file counts as a pack; readme.txt does not.
    EXPECT_EQ(PackCount(), 1u);
    // Loose files are entered after the packs and overwrite equal keys, while data/b.txt, which is
    // only packed, stays reachable.
    EXPECT_EQ(Read("data/a.txt"), "loose");
    EXPECT_EQ(Read("data/b.txt"), "b");
}

}  // namespace
