// The local tables of TQmHiscores and their enciphered file.

#include "HiscoreTestSupport.h"

#include "core/TCipher.h"
#include "hiscore/TQmHiscores.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using hiscoretest::ReadBytes;
using hiscoretest::WriteBytes;

// A row as a caller gets it from GetScore, copied out of the buffers so that rows can be kept and
// compared.
struct Shown {
    int rank = 0;
    std::string name;
    bool anonymous = false;
    int score = 0;
    std::string gameData;
};

// Reads the local table of the client's current game mode from first row to last. Names and game
// data longer than 63 bytes would be cut by the buffers, so tests use short ones.
std::vector<Shown> LocalRows(TQmHiscores& hiscores) {
    std::vector<Shown> rows;
    for (int i = 0; i < hiscores.GetScoreCount(true); ++i) {
        Shown row;
        char name[64], data[64];
        EXPECT_TRUE(
            hiscores.GetScore(true, i, &row.rank, name, sizeof name, &row.anonymous, &row.score, data, sizeof data));
        row.name = name;
        row.gameData = data;
        rows.push_back(row);
    }
    return rows;
}

class LocalHiscoresTest : public hiscoretest::THiscoreTest {
protected:
    // A server address where nothing listens, so submissions end at once.
    void NoServer() { WriteBytes(root / "hiscoreserver.txt", "http://127.0.0.1:1/go/hiscore\n"); }

    // Gives the file's raw bytes, or an empty string when there is no file.
    std::string DataFile() { return ReadBytes(UserFile("hiscore.dat")); }
};

TEST_F(LocalHiscoresTest, ScoresAreKeptPerGameMode) {
    auto hiscores = MakeHiscores();
    EXPECT_EQ(hiscores->GetScoreCount(true), 0);
    EXPECT_FALSE(hiscores->GetScore(true, 0, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0));
    hiscores->AddLocalScore(90, false, "lines=9", "");
    // The better score is added second and still has to come out first, which shows that rows are
    // ordered by score and not by time of entry.
    hiscores->AddLocalScore(100, false, "lines=10", "");
    // The game mode selects the table that adding, counting and reading work on. Going back to
    // "classic" below finds its two rows unchanged.
    hiscores->SetString(TQmHiscores::kGameMode, "timed");
    hiscores->AddLocalScore(5, false, "", "");
    EXPECT_EQ(hiscores->GetScoreCount(true), 1);
    hiscores->SetString(TQmHiscores::kGameMode, "classic");

    std::vector<Shown> rows = LocalRows(*hiscores);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].rank, 1);
    EXPECT_EQ(rows[0].score, 100);
    EXPECT_EQ(rows[0].name, "Ann");
    EXPECT_EQ(rows[0].gameData, "lines=10");
    EXPECT_TRUE(rows[0].anonymous);
    EXPECT_EQ(rows[1].rank, 2);
    // Two rows have the indexes 0 and 1, so one past the end and -1 are refused. The outputs may
    // be null.
    EXPECT_FALSE(hiscores->GetScore(true, 2, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0));
    EXPECT_FALSE(hiscores->GetScore(true, -1, nullptr, nullptr, 0, nullptr, nullptr, nullptr, 0));

    int score = 0, rank = 0;
    char data[4];
    ASSERT_TRUE(hiscores->GetPlayerBest(TQmHiscores::kLocalBest, &score, &rank, data, sizeof data));
    EXPECT_EQ(score, 100);
    EXPECT_EQ(rank, 1);
    // Four bytes hold three characters and the terminator, so "lines=10" is cut to "lin".
    EXPECT_STREQ(data, "lin");
    // 7 is neither kLocalBest nor kServerBest, and such a value is refused although the player has
    // scores.
    EXPECT_FALSE(hiscores->GetPlayerBest(7, &score, &rank, nullptr, 0));
    hiscores->SetString(TQmHiscores::kUserName, "Bob");
    EXPECT_FALSE(hiscores->GetPlayerBest(TQmHiscores::kLocalBest, &score, &rank, nullptr, 0));
}

TEST_F(LocalHiscoresTest, NamesComeOutSafeForTextMarkupAndCutWhole) {
    auto hiscores = MakeHiscores();
    // With escapes the name takes 10 bytes: a backslash and '<', then "b>Zo", two bytes for the
    // accented letter and two for the escaped backslash.
    hiscores->SetString(TQmHiscores::kUserName, "<b>Zo\xC3\xAB\\");
    hiscores->AddLocalScore(1, false, "", "");
    struct Case {
        int size;
        std::string expected;
    };
    // The size counts the terminator. Size 9 leaves 8 bytes, which end just before the escaped
    // backslash. Size 8 leaves 7, which would end inside the accented letter, so only 6 are used.
    // Size 2 has room for the first backslash but not for the '<' it belongs to, so nothing is
    // written.
    const Case cases[] = {
        {64, "\\<b>Zo\xC3\xAB\\\\"},
        {9, "\\<b>Zo\xC3\xAB"},
        {8, "\\<b>Zo"},  // the two-byte letter is not split
        {2, ""},         // nor an escape
        {1, ""},
    };
    for (const Case& c : cases) {
        char name[64];
        ASSERT_TRUE(hiscores->GetScore(true, 0, nullptr, name, c.size, nullptr, nullptr, nullptr, 0));
        EXPECT_EQ(std::string(name), c.expected) << c.size;
    }
}

TEST_F(LocalHiscoresTest, TablesAndAccountsSurviveARestart) {
    NoServer();
    // Holds characters that have a meaning in XML, a tab, and a letter of two bytes, all of which
    // must survive being saved as markup and read again.
    const char* awkward = "Zo\xC3\xAB <&\"'> \t end";
    {
        // The block ends this client before the next is made, so everything checked afterwards
        // comes from the file.
        auto hiscores = MakeHiscores();
        hiscores->SetString(TQmHiscores::kUserName, awkward);
        hiscores->AddLocalScore(300, false, "data \"quoted\" & <tagged>", "<extra v=\"1\"/>");
        hiscores->AddLocalScore(200, false, "", "");
        // Returns true because a score was there to send, although nothing answers at the address.
        // The account is stored at this point and does not wait for a reply.
        EXPECT_TRUE(hiscores->SubmitScore("acct & co", "p@ss \"word\"", true));
        hiscores->SetString(TQmHiscores::kGameMode, "timed");
        hiscores->AddLocalScore(7, false, "", "");
    }
    auto hiscores = MakeHiscores();
    hiscores->SetString(TQmHiscores::kUserName, awkward);
    std::vector<Shown> rows = LocalRows(*hiscores);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].score, 300);
    // In names only '<' and the backslash need an escape. The ampersand, the quotes and the tab
    // come back as they were typed.
    EXPECT_EQ(rows[0].name, "Zo\xC3\xAB \\<&\"'> \t end");
    // Game data is the game's own text, handed back as it was given.
    EXPECT_EQ(rows[0].gameData, "data \"quoted\" & <tagged>");
    EXPECT_EQ(rows[1].score, 200);
    TString account, password;
    ASSERT_TRUE(hiscores->GetStoredAccount(&account, &password));
    EXPECT_STREQ(account.CStr(), "acct & co");
    EXPECT_STREQ(password.CStr(), "p@ss \"word\"");
    // Null outputs are allowed, so a caller can ask just whether an account is stored.
    EXPECT_TRUE(hiscores->GetStoredAccount(nullptr, nullptr));
    hiscores->SetString(TQmHiscores::kGameMode, "timed");
    EXPECT_EQ(hiscores->GetScoreCount(true), 1);
}

TEST_F(LocalHiscoresTest, TheFileIsTheEncipheredTextAndItsChecksum) {
    {
        auto hiscores = MakeHiscores();
        hiscores->AddLocalScore(42, false, "g", "");
    }
    std::string bytes = DataFile();
    // The file consists of 8-byte cipher blocks, and the last one holds the checksum. A file with
    // any text therefore has more than 8 bytes.
    ASSERT_GT(bytes.size(), 8u);
    ASSERT_EQ(bytes.size() % 8, 0u);
    size_t n = bytes.size() - 8;
    TCipher cipher{TString(hiscoretest::kKey)};

    std::string text(n, '\0');
    ASSERT_EQ(cipher.Decrypt(bytes.data(), static_cast<int>(n), text.data(), static_cast<int>(n), false), 0);
    // The deciphered text is shorter than the room given to it, so it is cut to the length the
    // cipher reports. It includes the closing zero byte, which was enciphered along with the text.
    text.resize(static_cast<size_t>(cipher.GetResultLength()));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\0');
    // Searching backwards from position 0 can only match at the start, so this checks how the text
    // begins.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\n<score", 0), 0u) << text;
    EXPECT_NE(text.find("rank=\"1\""), std::string::npos);
    EXPECT_NE(text.find("score=\"42\""), std::string::npos);
    EXPECT_NE(text.find("submit=\"0\""), std::string::npos);
    EXPECT_NE(text.find("gameData=\"g\""), std::string::npos);
    // The score was added with empty server data, and then the attribute is left out altogether.
    EXPECT_EQ(text.find("serverData"), std::string::npos);

    uint8_t lanes[4] = {};
    // The checksum is taken over the enciphered bytes, not over the text. Byte i is XORed into
    // lane i & 3, so bytes 0, 4 and 8 go to lane 0 and bytes 3, 7 and 11 to lane 3.
    for (size_t i = 0; i < n; ++i) lanes[i & 3] ^= static_cast<uint8_t>(bytes[i]);
    char sum[8];
    ASSERT_EQ(cipher.Decrypt(bytes.data() + n, 8, sum, sizeof sum, false), 0);
    // The four lanes are enciphered with the same key, which pads them to one block of 8 bytes.
    // Deciphering gives back 4.
    ASSERT_EQ(cipher.GetResultLength(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(static_cast<uint8_t>(sum[i]), lanes[i]) << i;
}

TEST_F(LocalHiscoresTest, ADamagedFileLoadsEmptyAndIsKeptAside) {
    {
        auto hiscores = MakeHiscores();
        hiscores->AddLocalScore(42, false, "", "");
    }
    std::string good = DataFile();
    struct Case {
        const char* what;
        std::string bytes;
        bool logged;
    };
    std::string lastChanged = good;
    // The last byte belongs to the checksum block, so the text is still intact but no longer
    // agrees with its sum.
    lastChanged.back() ^= 0x55;
    std::string textChanged = good;
    // Byte 3 lies in the first text block. Flipping its lowest bit flips the same bit in lane 3,
    // so the stored sum no longer fits.
    textChanged[3] ^= 0x01;
    // Taking off 3 bytes leaves a length that is no longer a multiple of 8.
    std::string cut = good.substr(0, good.size() - 3);
    // Forty bytes of garbage are five whole blocks, so only the checksum can give them away. Eight
    // bytes or fewer leave no room for text beside the checksum, and such a file is taken as
    // holding no scores, without a log line.
    const Case cases[] = {
        {"checksum altered", lastChanged, true},
        {"text altered", textChanged, true},
        {"cut short", cut, true},
        {"garbage", std::string(40, 'x'), true},
        {"too short to hold anything", std::string(8, 'x'), false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the copy kept by the previous case, so the one compared below must come from
        // this case.
        std::filesystem::remove(UserFile("hiscore.dat.bad"));
        WriteBytes(UserFile("hiscore.dat"), c.bytes);
        // The log grows over all cases. Searching from its old length finds only what this client
        // wrote.
        std::string logBefore = LogText();
        auto hiscores = MakeHiscores();
        EXPECT_EQ(hiscores->GetScoreCount(true), 0);
        bool logged = LogText().size() > logBefore.size() &&
                      LogText().find("HiScores: Checksum did not match! Ignoring saved score data.",
                                     logBefore.size()) != std::string::npos;
        EXPECT_EQ(logged, c.logged);
        if (!c.logged) continue;
        EXPECT_EQ(ReadBytes(UserFile("hiscore.dat.bad")), c.bytes);
        // The next save writes a sound file and leaves the damaged one where it was put.
        hiscores->AddLocalScore(7, false, "", "");
        EXPECT_EQ(ReadBytes(UserFile("hiscore.dat.bad")), c.bytes);
        auto reloaded = MakeHiscores();
        // The one row is the score just added, so the file was written anew and not patched onto
        // the damaged one.
        EXPECT_EQ(reloaded->GetScoreCount(true), 1);
    }
}

TEST_F(LocalHiscoresTest, AnotherKeyReadsNothing) {
    {
        auto hiscores = MakeHiscores();
        hiscores->AddLocalScore(42, false, "", "");
    }
    // Changed only after the first client is gone, so the file was written under the old key. The
    // new client cannot make sense of it and starts with no scores.
    SetConfig("encryptionkey", "OtherKeyText");
    EXPECT_EQ(MakeHiscores()->GetScoreCount(true), 0);
}

TEST_F(LocalHiscoresTest, WithoutSavingNothingIsWritten) {
    NoServer();
    // With false the client keeps its scores in memory only.
    auto hiscores = MakeHiscores(false);
    hiscores->AddLocalScore(42, false, "", "");
    // Asking to be remembered would otherwise write the account to the file, so this checks that
    // path as well as the added score.
    hiscores->SubmitScore("acct", "pw", true);
    EXPECT_EQ(hiscores->GetScoreCount(true), 1);
    EXPECT_FALSE(std::filesystem::exists(UserFile("hiscore.dat")));
    // The same garbage makes a saving client move the file aside. One that does not save must
    // leave the user's folder as it is.
    WriteBytes(UserFile("hiscore.dat"), std::string(40, 'x'));
    auto other = MakeHiscores(false);
    EXPECT_FALSE(std::filesystem::exists(UserFile("hiscore.dat.bad")));
}

TEST_F(LocalHiscoresTest, AMissingKeyIsLoggedAndScoresStillWork) {
    SetConfig("encryptionkey", "");
    auto hiscores = MakeHiscores();
    EXPECT_TRUE(LogHas("ERROR: No encryption key set before TQmHiscores construction!"));
    hiscores->AddLocalScore(3, false, "", "");
    // A second client loads the row from disk, so after the logged error saving and loading both
    // go on.
    EXPECT_EQ(MakeHiscores()->GetScoreCount(true), 1);
}

TEST_F(LocalHiscoresTest, ReplaceOwnThroughTheClient) {
    auto hiscores = MakeHiscores();
    // With true the player keeps a single row, and only a better score replaces it. 50 is entered,
    // 40 changes nothing, and 70 takes over together with its own game data.
    hiscores->AddLocalScore(50, true, "first", "");
    hiscores->AddLocalScore(40, true, "worse", "");
    hiscores->AddLocalScore(70, true, "better", "");
    std::vector<Shown> rows = LocalRows(*hiscores);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].score, 70);
    EXPECT_EQ(rows[0].gameData, "better");
    EXPECT_EQ(rows[0].rank, 1);
}

TEST_F(LocalHiscoresTest, RememberingIsThePlayersChoice) {
    NoServer();
    auto hiscores = MakeHiscores();
    hiscores->AddLocalScore(10, false, "", "");
    ASSERT_TRUE(hiscores->SubmitScore("acct", "pw", true));
    // A new client sees only what is on disk, so the account was saved at once.
    ASSERT_TRUE(MakeHiscores()->GetStoredAccount(nullptr, nullptr));
    // The first attempt reached no server, so the score is still unsent and can be submitted
    // again. This time the player does not ask to be remembered, and that removes the stored
    // account.
    ASSERT_TRUE(hiscores->SubmitScore("acct", "pw", false));
    EXPECT_FALSE(hiscores->GetStoredAccount(nullptr, nullptr));
    // Forgotten in the file too, not only in memory.
    EXPECT_FALSE(MakeHiscores()->GetStoredAccount(nullptr, nullptr));
    hiscores->SetString(TQmHiscores::kUserName, "Bob");
    EXPECT_FALSE(hiscores->GetStoredAccount(nullptr, nullptr));
}

// A renamed player keeps every score and the remembered account, on disk too; other players'
// rows stay theirs.
TEST_F(LocalHiscoresTest, ARenamedPlayerKeepsScoresAndAccount) {
    NoServer();
    auto hiscores = MakeHiscores();
    hiscores->AddLocalScore(50, false, "", "");
    ASSERT_TRUE(hiscores->SubmitScore("acct", "pw", true));
    hiscores->SetString(TQmHiscores::kGameMode, "timed");
    hiscores->AddLocalScore(7, false, "", "");
    hiscores->SetString(TQmHiscores::kUserName, "Bob");
    // Bob's row shares the "timed" table with Ann's and must come through her renaming unchanged.
    hiscores->AddLocalScore(9, false, "", "");

    // An empty new name and the name already in use are both refused, so no row loses its owner.
    EXPECT_FALSE(hiscores->RenamePlayer("Ann", ""));
    EXPECT_FALSE(hiscores->RenamePlayer("Ann", "Ann"));
    // The client is set to Bob and "timed" at this moment. The renaming goes by the given name and
    // covers the other game modes too, not just the current table.
    ASSERT_TRUE(hiscores->RenamePlayer("Ann", "Anna"));

    // Nothing else was saved after the renaming, so the new client finds the new name only if
    // RenamePlayer wrote the file itself.
    auto reloaded = MakeHiscores();
    reloaded->SetString(TQmHiscores::kUserName, "Anna");
    for (const char* mode : {"classic", "timed"}) {
        reloaded->SetString(TQmHiscores::kGameMode, mode);
        for (const Shown& row : LocalRows(*reloaded)) EXPECT_NE(row.name, "Ann") << mode;
    }
    reloaded->SetString(TQmHiscores::kGameMode, "timed");
    std::vector<Shown> rows = LocalRows(*reloaded);
    ASSERT_EQ(rows.size(), 2u);
    // Bob's 9 ranks above Anna's 7, so the order of the table is kept as well.
    EXPECT_EQ(rows[0].name, "Bob");
    EXPECT_EQ(rows[1].name, "Anna");
    TString account;
    ASSERT_TRUE(reloaded->GetStoredAccount(&account, nullptr));
    EXPECT_STREQ(account.CStr(), "acct");
    reloaded->SetString(TQmHiscores::kUserName, "Ann");
    // The account has moved to the new name and was not copied, so nothing remains under the old
    // one.
    EXPECT_FALSE(reloaded->GetStoredAccount(nullptr, nullptr));
}

}  // namespace
