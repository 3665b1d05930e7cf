/*
 * Checks how TPrefs writes and reads the preferences file and what it keeps of a damaged one.
 * Record, Pair, User and Install build a file byte by byte, Records and Decipher take one apart,
 * and OldForm makes the earlier XML form, so the format is tested apart from TPrefs itself. The
 * fixture gives each test its own folders and settings, which have to be in place before a TPrefs
 * is constructed. Two TPrefs objects over one file play two runs of the program.
 */
#include "app/TPrefs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/TempLog.h"
#include "PlatformTestFolder.h"
#include "core/DataFolders.h"
#include "core/FileMap.h"
#include "core/TCipher.h"
#include "app/Settings.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kKey = "abcdefghIJKL";

struct TRecord {
    std::string tag;
    std::string stored;  // the bytes as they are in the file
};

// Reads four bytes, lowest first: 10 00 00 00 in hex gives 16. The cast to unsigned char keeps a
// byte of 0x80 or more from spreading its sign over the higher bits.
uint32_t U32(const std::string& b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

// Each record is a four-byte tag, a four-byte length and that many stored bytes. A length beyond
// the end, or a few bytes left over, makes the final position miss the file size and fails the
// test.
std::vector<TRecord> Records(const std::string& bytes) {
    std::vector<TRecord> records;
    size_t at = 0;
    while (at + 8 <= bytes.size()) {
        uint32_t length = U32(bytes, at + 4);
        records.push_back({bytes.substr(at, 4), bytes.substr(at + 8, length)});
        at += 8 + length;
    }
    EXPECT_EQ(at, bytes.size());
    return records;
}

// The stored size includes the padding and the result length does not, so 16 stored bytes can come
// back as 11. A buffer of the stored size is therefore enough.
std::string Decipher(const std::string& stored) {
    TCipher cipher(kKey);
    std::vector<char> plain(stored.size());
    EXPECT_EQ(cipher.Decrypt(stored.data(), static_cast<int>(stored.size()), plain.data(),
                             static_cast<int>(plain.size()), false),
              0);
    return std::string(plain.data(), cipher.GetResultLength());
}

std::string Encipher(const std::string& plain) {
    TCipher cipher(kKey);
    std::vector<char> out(plain.size() + 16);
    EXPECT_EQ(
        cipher.Encrypt(plain.data(), static_cast<int>(plain.size()), out.data(), static_cast<int>(out.size()), false),
        0);
    return std::string(out.data(), cipher.GetResultLength());
}

std::string Record(const std::string& tag, const std::string& stored) {
    std::string out = tag;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(stored.size() >> (8 * i)));
    return out + stored;
}

// The plain text is a two-byte key length that counts the key's zero, then key and value with a
// zero each. For "a" and "1" that is 2, 0, a, 0, 1, 0: six bytes, enciphered to 8. The upper
// length byte is fixed at zero, so keys here can have at most 254 characters.
std::string Pair(const std::string& key, const std::string& value) {
    std::string plain;
    plain.push_back(static_cast<char>(key.size() + 1));
    plain.push_back(0);
    plain += key + std::string(1, '\0') + value + std::string(1, '\0');
    return Record("KVPR", Encipher(plain));
}

// The index is stored without enciphering, low byte first: 500 becomes F4 01 in hex.
std::string User(uint16_t index) {
    return Record("USER", std::string{static_cast<char>(index & 0xFF), static_cast<char>(index >> 8)});
}
std::string Install(const std::string& key) { return Record("IKEY", Encipher(key + std::string(1, '\0'))); }

class PrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearSettings();
        FileMapClear();
        fs::create_directories(mFolder.Root() / "user");
        SetDataFolders((mFolder.Root() / "user/").c_str(), (mFolder.Root() / "common/").c_str(),
                       (mFolder.Root() / "desk").c_str());
        SetConfig("encryptionkey", kKey);
        // Tests expect this key to match records written as /opt/game/, since TPrefs lowers the
        // case of install keys.
        SetConfig("installkey", "/Opt/Game/");
    }
    void TearDown() override {
        FileMapClear();
        ClearSettings();
        SetDataFolders("", "", "");
    }
    fs::path File() const { return mFolder.Root() / "user" / "prefs.dat"; }
    fs::path DamagedCopy() const { return mFolder.Root() / "user" / "prefs.dat.damaged"; }
    void SetInstallText(const std::string& text) {
        mInstallText = text;
        RegisterMemoryFile("install.txt", mInstallText.data(), mInstallText.size());
    }

    PlatformTestFolder mFolder;
    TempLog mLog;
    std::string mInstallText;
};

TEST_F(PrefsTest, FileBytesForOneProfileValue) {
    {
        TPrefs prefs(true);
        EXPECT_FALSE(fs::exists(File()));  // nothing is written until something is stored
        ASSERT_TRUE(prefs.SetString("name", "abc", 0, true));
    }
    std::vector<TRecord> records = Records(PlatformTestFolder::Read(File()));
    ASSERT_EQ(records.size(), 5u);
    const char* tags[] = {"IKEY", "IKEY", "USER", "USER", "KVPR"};
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].tag, tags[i]) << i;
    // "/Opt/Game/" and its zero: 11 plain bytes padded to 16.
    EXPECT_EQ(records[0].stored.size(), 16u);
    EXPECT_EQ(Decipher(records[0].stored), std::string("/Opt/Game/\0", 11));  // lower-cased when read
    EXPECT_EQ(records[2].stored, std::string("\0\0", 2));
    // A profile's block has its number plus one, since 0 is the global block.
    EXPECT_EQ(records[3].stored, std::string("\1\0", 2));
    // u16 5, "name" and its zero, "abc" and its zero: 11 plain bytes enciphered to 16.
    EXPECT_EQ(records[4].stored.size(), 16u);
    EXPECT_EQ(Decipher(records[4].stored), std::string("\5\0name\0abc\0", 11));
}

TEST_F(PrefsTest, PaddingAlwaysAddsOneToEightBytes) {
    // Key and value each bring a zero and the key length takes two bytes: "a" and "abc" make 2 + 2
    // + 4 = 8. That is a whole block already, so a full block of padding follows and 16 are
    // stored. Seven plain bytes need one more and stay at 8.
    const struct {
        const char* key;
        const char* value;
        size_t stored;
    } cases[] = {{"a", "abc", 16}, {"a", "ab", 8}, {"ab", "abcdefghij", 24}};  // 8, 7 and 16 plain bytes
    for (const auto& c : cases) {
        fs::remove(File());
        {
            TPrefs prefs(true);
            ASSERT_TRUE(prefs.SetString(c.key, c.value, -1, true));
        }
        std::vector<TRecord> records = Records(PlatformTestFolder::Read(File()));
        ASSERT_EQ(records.size(), 4u);
        EXPECT_EQ(records[3].stored.size(), c.stored) << c.key << "=" << c.value;
    }
}

TEST_F(PrefsTest, ValuesAndProfilesSurviveTheFile) {
    {
        TPrefs prefs(true);
        EXPECT_EQ(prefs.GetInt("startlevel", 1, -1), 1);
        EXPECT_EQ(prefs.GetUserCount(), 0);
        ASSERT_TRUE(prefs.SetInt("curuser", 1, -1, false));
        ASSERT_TRUE(prefs.SetString("name", "Ann", 0, false));
        ASSERT_TRUE(prefs.SetString("name", "Bo", 1, false));
        ASSERT_TRUE(prefs.SetInt("soundlevel", 300, 1, true));
    }
    // Reads what the first object wrote; the last setter's true had put the three earlier, unsaved
    // values in the file too.
    TPrefs prefs(true);
    EXPECT_EQ(prefs.GetUserCount(), 2);
    EXPECT_EQ(prefs.GetInt("curuser", -1), 1);
    EXPECT_STREQ(prefs.GetString("name", "", 0).CStr(), "Ann");
    EXPECT_STREQ(prefs.GetString("name", "", 1).CStr(), "Bo");
    EXPECT_EQ(prefs.GetInt("soundlevel", 750, 1), 300);
    EXPECT_EQ(prefs.GetInt("soundlevel", 750, 0), 750);

    // The profile above moves down by one with its values: Bo and the 300 go from 1 to 0.
    prefs.DeleteUser(0);
    EXPECT_EQ(prefs.GetUserCount(), 1);
    EXPECT_STREQ(prefs.GetString("name", "", 0).CStr(), "Bo");
    EXPECT_EQ(prefs.GetInt("soundlevel", 750, 0), 300);
}

TEST_F(PrefsTest, ProfileIndexesOutsideTheProfilesAreRefused) {
    TPrefs prefs(true);
    ASSERT_TRUE(prefs.SetString("name", "Ann", 0, false));  // the next profile may be started
    // With one profile present, index 1 may start the next and 2 would leave a gap. As -1 is the
    // global block, -2 is the first index below the valid ones.
    const int refused[] = {-2, 2, 5, 1 << 30, -(1 << 30)};
    for (int user : refused) {
        EXPECT_FALSE(prefs.SetString("k", "v", user, false)) << user;
        EXPECT_STREQ(prefs.GetString("k", "none", user).CStr(), "none") << user;
        prefs.DeleteUser(user);
    }
    prefs.DeleteUser(-1);  // the global block is not a profile
    EXPECT_EQ(prefs.GetUserCount(), 1);
    EXPECT_TRUE(prefs.SetString("name", "Bo", 1, false));
    EXPECT_EQ(prefs.GetUserCount(), 2);
}

TEST_F(PrefsTest, DamagedFilesKeepWhatWasReadAndACopy) {
    // The head is intact in every case, so a has to survive. The tail holds b, which shows whether
    // reading went on past the damage.
    const std::string head = Install("/opt/game/") + Install("/opt/game/") + User(0) + Pair("a", "1");
    const std::string tail = Pair("b", "2");
    std::string badPadding = tail;
    // Changes the last byte of the last enciphered block, so the padding no longer comes out right
    // while the lengths stay true.
    badPadding.back() ^= 0x55;
    std::string lying = tail;
    // Index 4 is the lowest length byte, just behind the tag. The pair really takes 8 bytes.
    lying[4] = 64;  // claims more bytes than the file holds
    const struct {
        const char* name;
        std::string file;
        const char* b;
        bool damaged;
    } cases[] = {
        {"whole", head + tail, "2", false},
        {"unknown tag skipped", head + Record("XTRA", "junk") + tail, "2", false},
        {"truncated record", head + tail.substr(0, tail.size() - 3), "-", true},
        {"truncated header", head + tail.substr(0, 5), "-", true},
        {"lying length", head + lying, "-", true},
        {"bad padding", head + badPadding, "-", true},
        {"USER index out of range", head + User(500) + tail, "-", true},
        {"USER payload too short", head + Record("USER", "x") + tail, "-", true},
        {"KVPR key longer than payload", head + Record("KVPR", Encipher(std::string("\x40\0k\0v\0", 6))) + tail, "-",
         true},
    };
    for (const auto& c : cases) {
        fs::remove(DamagedCopy());
        PlatformTestFolder::Write(File(), c.file);
        TPrefs prefs(true);
        EXPECT_EQ(prefs.WasDamaged(), c.damaged) << c.name;
        EXPECT_STREQ(prefs.GetString("a", "-").CStr(), "1") << c.name;
        EXPECT_STREQ(prefs.GetString("b", "-").CStr(), c.b) << c.name;
        EXPECT_EQ(fs::exists(DamagedCopy()), c.damaged) << c.name;
        if (c.damaged) {
            EXPECT_EQ(PlatformTestFolder::Read(DamagedCopy()), c.file) << c.name;
            EXPECT_TRUE(mLog.Has("the damaged file is kept as user:prefs.dat.damaged")) << c.name;
            // With the copy made, saving may replace the damaged file. The first object is still
            // alive, so the second sees what this call wrote.
            ASSERT_TRUE(prefs.SetString("c", "3", -1, true)) << c.name;
            TPrefs again(true);
            EXPECT_FALSE(again.WasDamaged()) << c.name;
            EXPECT_STREQ(again.GetString("a", "-").CStr(), "1") << c.name;
            EXPECT_STREQ(again.GetString("c", "-").CStr(), "3") << c.name;
        }
    }
}

TEST_F(PrefsTest, ADamagedFileWithoutACopyIsNeverReplaced) {
    const std::string file = Install("/opt/game/") + Install("/opt/game/") + User(0) + Pair("a", "1") + "KVPR\x40";
    PlatformTestFolder::Write(File(), file);
    fs::create_directories(DamagedCopy() / "blocked");  // no file can be put there
    TPrefs prefs(true);
    EXPECT_TRUE(prefs.WasDamaged());
    EXPECT_STREQ(prefs.GetString("a", "-").CStr(), "1");
    // The call reports success, but the file must keep its bytes, as no copy of them could be
    // made.
    EXPECT_TRUE(prefs.SetString("b", "2", -1, true));
    EXPECT_EQ(PlatformTestFolder::Read(File()), file);
    EXPECT_TRUE(mLog.Has("could not keep a copy of the damaged file"));
}

TEST_F(PrefsTest, InstallTextChoosesTheInstallKey) {
    const std::string file = Install("Other") + Install("other") + User(0) + Pair("a", "other's") +
                             Install("/opt/game/") + User(0) + Pair("a", "mine");
    const struct {
        const char* name;
        const char* installText;  // null: no install.txt
        const char* key;
        const char* a;
    } cases[] = {
        {"no install.txt", nullptr, "/opt/game/", "mine"},
        {"empty: the file's first key wins", "", "other", "other's"},
        {"its text, lower-cased", "/OPT/GAME/", "/opt/game/", "mine"},
        {"a key not in the file", "fresh", "fresh", "-"},
    };
    for (const auto& c : cases) {
        FileMapClear();
        if (c.installText) SetInstallText(c.installText);
        PlatformTestFolder::Write(File(), file);
        TPrefs prefs(false);
        EXPECT_STREQ(prefs.GetInstallKey().CStr(), c.key) << c.name;
        EXPECT_STREQ(prefs.GetString("a", "-").CStr(), c.a) << c.name;
    }
}

// The older form: "<>" and XML holding the enciphered preference XML and its checksum.
std::string OldForm(const std::string& xml, int32_t checksumDelta) {
    TCipher cipher(kKey);
    // The last argument asks for text, which needs more room than the raw bytes and is read back
    // below as a zero-ended string.
    std::vector<char> text(xml.size() * 2 + 64);
    EXPECT_EQ(
        cipher.Encrypt(xml.data(), static_cast<int>(xml.size()), text.data(), static_cast<int>(text.size()), true), 0);
    uint32_t sum = 0;
    for (size_t i = 0; i < xml.size(); ++i) {
        // Each byte is widened with its sign, shifted by 0, 8, 16 or 24 bits by its position and
        // mixed in with exclusive or: "ab" gives 0x61 ^ 0x6200 = 0x6261.
        sum ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(xml[i]))) << ((i & 3) * 8);
    }
    int32_t checksum = static_cast<int32_t>(sum) + checksumDelta;
    return "<><prefsfile><data1 data=\"" + std::string(text.data()) + "\"/><data2 data=\"" + std::to_string(checksum) +
           "\"/></prefsfile>";
}

TEST_F(PrefsTest, OlderFormIsReadWhenItsChecksumHolds) {
    const std::string xml =
        "<prefs><install qminstallkey=\"/OPT/GAME/\"><global startlevel=\"3\"/><player name=\"Ann\"/></install>"
        "<install qminstallkey=\"elsewhere\"><global startlevel=\"9\"/></install></prefs>";
    {
        PlatformTestFolder::Write(File(), OldForm(xml, 0));
        TPrefs prefs(true);
        EXPECT_FALSE(prefs.WasDamaged());
        EXPECT_EQ(prefs.GetInt("startlevel", 1), 3);
        EXPECT_STREQ(prefs.GetString("name", "", 0).CStr(), "Ann");
        EXPECT_EQ(prefs.GetUserCount(), 1);
    }
    // It was written again in the record form, the other installation included.
    std::string rewritten = PlatformTestFolder::Read(File());
    EXPECT_EQ(rewritten.substr(0, 4), "IKEY");
    // Another installation's key now selects from the rewritten file; startlevel 9 comes from its
    // block, so it was carried over.
    SetConfig("installkey", "elsewhere");
    TPrefs other(false);
    EXPECT_EQ(other.GetInt("startlevel", 1), 9);
}

TEST_F(PrefsTest, OlderFormWithABadChecksumIsKeptAside) {
    const std::string xml = "<prefs><install qminstallkey=\"/opt/game/\"><global startlevel=\"3\"/></install></prefs>";
    const std::string file = OldForm(xml, 1);
    PlatformTestFolder::Write(File(), file);
    TPrefs prefs(true);
    EXPECT_TRUE(prefs.WasDamaged());
    // The default of 1 comes back, not the 3 in the file: the values are not used when the
    // checksum fails.
    EXPECT_EQ(prefs.GetInt("startlevel", 1), 1);
    EXPECT_EQ(PlatformTestFolder::Read(DamagedCopy()), file);
}

TEST_F(PrefsTest, SavingDisabledNeverWrites) {
    TPrefs prefs(false);
    EXPECT_TRUE(prefs.SetString("a", "1", -1, true));
    EXPECT_FALSE(fs::exists(File()));
}

TEST_F(PrefsTest, MissingKeyIsLoggedAndTheFileStillWorks) {
    // Drops the key and the install key that SetUp had set. Writing and reading then both go
    // without a configured key, so the file still agrees with itself.
    ClearSettings();
    TPrefs prefs(true);
    EXPECT_TRUE(mLog.Has("ERROR: No encryption key set before TPrefs construction!"));
    EXPECT_STREQ(prefs.GetInstallKey().CStr(), "unknown");
    ASSERT_TRUE(prefs.SetString("a", "1", -1, true));
    TPrefs again(true);
    EXPECT_STREQ(again.GetString("a", "-").CStr(), "1");
}

}  // namespace
