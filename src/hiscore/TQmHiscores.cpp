/*
 * Keeps hiscore tables per game mode and player accounts in an enciphered local file, and answers
 * queries about local and server rows. The constructor reads settings, builds the cipher, loads
 * the saved scores, tries the local server library and then applies the two configuration files.
 * Later calls work on the user name and game mode last given to SetString, so these are set before
 * scores are added or asked for. Adding a score or renaming a player writes the whole local file
 * at once.
 */
#include "hiscore/TQmHiscores.h"

#include "core/File.h"
#include "core/Guid.h"
#include "core/Log.h"
#include "core/ReadWholeFile.h"
#include "core/XmlNode.h"
#include "hiscore/ScoreText.h"
#include "hiscore/TQmHiscoresData.h"
#include "app/Settings.h"

#include <string>
#include <vector>

namespace {

// The game's own server; "hiscoreserver.txt" in the current folder names another.
constexpr const char* kDefaultHiscoreServer = "https://hiscores.tessavale.invalid/go/hiscore";
constexpr const char* kLocalFile = "user:hiscore.dat";
// A damaged local file is moved here before a save replaces it, so it can still be looked at.
constexpr const char* kDamagedLocalFile = "user:hiscore.dat.bad";
// Far beyond what 500 rows per mode take; a larger file is not read into memory.
constexpr long kMaxLocalFile = 64L << 20;

bool WriteWholeFile(const char* name, const std::string& bytes) {
    TFile* file = FileOpen(name, kFileWriteBinary);
    if (!file) return false;
    // A short write counts as failure, just like a file that cannot be opened.
    bool ok = FileWrite(file, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
    FileClose(file);
    return ok;
}

// The first line of a text file, however long, without its line end and outer blanks.
bool ReadFirstLine(const char* name, TString* line) {
    TFile* file = FileOpen(name, kFileReadText);
    if (!file) return false;
    std::string text;
    char piece[512];
    // A line longer than the buffer comes in several pieces, so only a newline or the end of the
    // file stops the loop.
    while (FileGets(file, piece, sizeof piece)) {
        text += piece;
        if (!text.empty() && text.back() == '\n') break;
    }
    FileClose(file);
    size_t first = text.find_first_not_of(" \t\r\n");
    size_t last = text.find_last_not_of(" \t\r\n");
    // For "  a b \r\n", first is 2 and last is 4, which leaves the 3 characters "a b". A blank
    // line becomes empty, yet the function still returns true.
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    *line = text.c_str();
    return true;
}

}  // namespace

TQmHiscoresData::TQmHiscoresData(bool save) : saveEnabled(save) {}

void TQmHiscoresData::LoadLocal() {
    std::vector<unsigned char> raw;
    // A file that cannot be read, or holds 8 bytes or fewer, counts as no saved scores: nothing is
    // logged and no damaged copy is made.
    if (!ReadWholeFile(kLocalFile, &raw, kMaxLocalFile) || raw.size() <= 8) return;
    const std::string bytes(raw.begin(), raw.end());
    std::string xml;
    if (!DecodeHiscoreFile(cipher.get(), bytes, &xml)) {
        LogPrintf("HiScores: Checksum did not match! Ignoring saved score data.\n");
        // Only a save would overwrite the file; keep what it held before that happens.
        if (saveEnabled && !WriteWholeFile(kDamagedLocalFile, bytes))
            LogPrintf("HiScores: the damaged score file could not be kept as %s", kDamagedLocalFile);
        // The tables and accounts stay as they were, empty at construction, and the next save
        // replaces the file.
        return;
    }
    ReadHiscoreXml(xml.data(), xml.size(), &accounts, &localTables);
}

void TQmHiscoresData::SaveLocal() {
    if (!saveEnabled) return;
    std::string bytes = EncodeHiscoreFile(cipher.get(), BuildHiscoreXml(accounts, localTables));
    // An empty result means enciphering failed; writing it would wipe the existing scores.
    if (bytes.empty()) {
        LogPrintf("HiScores: the scores could not be enciphered; %s is left as it was", kLocalFile);
        return;
    }
    WriteWholeFile(kLocalFile, bytes);
}

void TQmHiscoresData::ReadConfiguration() {
    TXmlNode document;
    document.ParseFile("::hiscore.xml");
    TXmlNode* root = document.FindChild("hiscore");
    // Without the file or its root element, the language and default error keep their present
    // values.
    if (!root) return;
    if (TXmlNode* node = root->FindChild("language")) {
        language = node->GetText();
        // From here on SetString ignores kLanguage, so the configured language wins over the
        // game's.
        languageFixed = true;
    }
    if (TXmlNode* node = root->FindChild("defaulterror")) defaultError = node->GetText();
}

void TQmHiscoresData::ReadServerAddress() {
    TString line;
    if (!ReadFirstLine("::hiscoreserver.txt", &line)) return;
    if (line.IsEmpty()) {
        LogPrintf("HiScores: hiscoreserver.txt names no server; the default server is used");
        return;
    }
    serverAddress = line;
}

// Finds the table of the current game mode, or null until a score has been loaded or added for
// that mode. The map keeps ownership.
TScoreTable* TQmHiscoresData::CurrentTable() {
    auto found = localTables.find(gameMode);
    return found == localTables.end() ? nullptr : found->second.get();
}

TScoreAccount* TQmHiscoresData::AccountOf(const TString& player) {
    auto found = accounts.find(player);
    return found == accounts.end() ? nullptr : found->second.get();
}

void TQmHiscoresData::ForgetAccount(const TString& player) { accounts.erase(player); }

// Rows are held best first, so the first one matching the current user is that player's best. Rows
// marked submitted are passed over, and the outputs stay untouched when none is left.
bool TQmHiscoresData::LocalPlayerBest(int* score, int* rank, TString* data) {
    TScoreTable* table = CurrentTable();
    if (!table) return false;
    for (const TScoreEntry& row : table->rows) {
        if (row.name != userName || row.submitted) continue;
        *score = row.score;
        *rank = row.rank;
        *data = row.gameData;
        return true;
    }
    return false;
}

// Prefers the row the server marked as the account's own. Otherwise it takes the first server row
// that carries the player's server name and shares its GUID with a local row, since a name alone
// does not prove the score was made here.
bool TQmHiscoresData::ServerPlayerBest(int* score, int* rank, TString* data) {
    const TScoreEntry* found = nullptr;
    if (ownRow >= 0 && ownRow < static_cast<int>(serverList.size())) {
        found = &serverList[static_cast<size_t>(ownRow)];
    } else {
        // The server may know the player by another name: a stored account's name comes first,
        // then the current account name, then the local user name.
        TString serverName = userName;
        if (TScoreAccount* account = AccountOf(userName))
            serverName = account->accountName;
        else if (!accountName.IsEmpty())
            serverName = accountName;
        TScoreTable* table = CurrentTable();
        for (size_t i = 0; table && !found && i < serverList.size(); ++i) {
            const TScoreEntry& server = serverList[i];
            if (server.name != serverName) continue;
            for (const TScoreEntry& local : table->rows) {
                // Local rows fall in score, so the search can end early. For a server score of 900
                // and local scores 1000, 900 and 850, the first two GUIDs are compared and 850
                // ends the loop.
                if (local.score < server.score) break;
                if (local.guid == server.guid) {
                    found = &server;
                    break;
                }
            }
        }
    }
    if (!found) return false;
    *score = found->score;
    *rank = found->rank;
    *data = found->gameData;
    return true;
}

// The encryption key, game name and version are read from the configuration once, so they have to
// be set before construction. A missing key is logged but does not stop it.
TQmHiscores::TQmHiscores(bool saveEnabled) {
    TString key = GetConfig("encryptionkey");
    if (key.IsEmpty()) LogPrintf("ERROR: No encryption key set before TQmHiscores construction!");
    mData = std::make_unique<TQmHiscoresData>(saveEnabled);
    mData->key = key;
    mData->http = std::make_unique<TSimpleHttp>();
    mData->cipher = std::make_unique<TCipher>(key);
    mData->serverAddress = kDefaultHiscoreServer;
    mData->gameName = GetConfig("gamename");
    mData->gameVersion = GetConfig("version");
    // Needs the cipher made above to decode the file.
    mData->LoadLocal();
    auto library = std::make_unique<TLocalServerLibrary>();
    // The library object is kept only when Load succeeds, so a set localServer has a created
    // server behind it.
    if (library->Load(TLocalServerLibrary::LibraryPath())) mData->localServer = std::move(library);
    mData->ReadConfiguration();
    // Runs after the default address is set, which therefore stands unless the file names a
    // server.
    mData->ReadServerAddress();
}

// Nothing is saved here, as each change to the local scores was written when it was made. The
// local server is let go before the HTTP object.
TQmHiscores::~TQmHiscores() {
    mData->serverList.clear();
    mData->categories.clear();
    mData->localServer.reset();
    mData->http.reset();
}

void TQmHiscores::SetString(int kind, const char* text) {
    TString value = text ? text : "";
    if (kind == kLanguage) {
        if (!mData->languageFixed) mData->language = value;
    } else if (kind == kUserName) {
        mData->userName = value;
        // The account name belonged to the previous user; keeping it would make ServerPlayerBest
        // look for the wrong name.
        mData->accountName = "";
    } else if (kind == kGameMode) {
        mData->gameMode = value;
    }
}

void TQmHiscores::AddLocalScore(int score, bool replaceOwn, const char* gameData, const char* serverData) {
    TScoreEntry entry;
    // Right for the first row of a new table; in an existing table RankScore numbers the rows
    // again.
    entry.rank = 1;
    entry.score = score;
    entry.name = mData->userName;
    entry.gameData = gameData ? gameData : "";
    entry.serverData = serverData ? serverData : "";
    entry.version = mData->gameVersion;
    entry.anonymous = true;
    entry.submitted = false;
    // This GUID is what later ties a server row to the local one. RankScore swaps it for the old
    // row's when it replaces that row.
    entry.guid = NewGuidString();
    TScoreTable* table = mData->CurrentTable();
    if (!table) {
        auto created = std::make_unique<TScoreTable>();
        created->name = mData->gameMode;
        created->rows.push_back(entry);
        mData->localTables[mData->gameMode] = std::move(created);
    } else {
        RankScore(table, entry, replaceOwn);
    }
    // Saves even when RankScore turned the score down and the table is unchanged.
    mData->SaveLocal();
}

int TQmHiscores::GetScoreCount(bool local) {
    if (!local) return static_cast<int>(mData->serverList.size());
    TScoreTable* table = mData->CurrentTable();
    return table ? static_cast<int>(table->rows.size()) : 0;
}

// Reads one row by its zero-based position, not its rank. Null outputs are skipped, and a missing
// table or a row out of range returns false with nothing written.
bool TQmHiscores::GetScore(bool local, int row, int* rank, char* name, int nameSize, bool* anonymous, int* score,
                           char* gameData, int gameDataSize) {
    const std::vector<TScoreEntry>* rows = &mData->serverList;
    if (local) {
        TScoreTable* table = mData->CurrentTable();
        if (!table) return false;
        rows = &table->rows;
    }
    if (row < 0 || row >= static_cast<int>(rows->size())) return false;
    const TScoreEntry& entry = (*rows)[static_cast<size_t>(row)];
    if (rank) *rank = entry.rank;
    // Escaped before cutting, so the buffer has to allow for the added backslashes: <b> becomes
    // \<b> and takes 5 bytes with its terminator. The game data below is copied unescaped.
    CopyCut(name, nameSize, EscapeMarkup(entry.name.CStr()).CStr());
    if (anonymous) *anonymous = entry.anonymous;
    if (score) *score = entry.score;
    CopyCut(gameData, gameDataSize, entry.gameData.CStr());
    return true;
}

bool TQmHiscores::GetPlayerBest(int which, int* score, int* rank, char* gameData, int gameDataSize) {
    // Results go to locals first, so the caller's variables change only when a best score was
    // found.
    int bestScore = 0, bestRank = 0;
    TString data;
    bool found = which == kLocalBest    ? mData->LocalPlayerBest(&bestScore, &bestRank, &data)
                 : which == kServerBest ? mData->ServerPlayerBest(&bestScore, &bestRank, &data)
                                        : false;
    if (!found) return false;
    if (score) *score = bestScore;
    if (rank) *rank = bestRank;
    CopyCut(gameData, gameDataSize, data.CStr());
    return true;
}

bool TQmHiscores::GetStoredAccount(TString* name, TString* password) {
    TScoreAccount* account = mData->AccountOf(mData->userName);
    if (!account) return false;
    if (name) *name = account->accountName;
    if (password) *password = account->password;
    return true;
}

// Renames the player in every mode's table, in the account map and as the current user. Empty or
// equal names are refused before anything changes. Rows already under the new name are kept, so
// both sets then belong to one player.
bool TQmHiscores::RenamePlayer(const char* oldName, const char* newName) {
    const TString from = oldName ? oldName : "";
    const TString to = newName ? newName : "";
    if (from.IsEmpty() || to.IsEmpty() || from == to) return false;
    for (auto& entry : mData->localTables)
        for (TScoreEntry& row : entry.second->rows)
            if (row.name == from) row.name = to;
    auto account = mData->accounts.find(from);
    if (account != mData->accounts.end()) {
        // The account is keyed by player name, so it is taken out, erased under the old key and
        // stored under the new one, replacing an account already there. Moving it out first keeps
        // erase from destroying it.
        std::unique_ptr<TScoreAccount> moved = std::move(account->second);
        mData->accounts.erase(account);
        moved->player = to;
        mData->accounts[to] = std::move(moved);
    }
    // Assigned directly, not through SetString, so the current account name survives the rename.
    if (mData->userName == from) mData->userName = to;
    mData->SaveLocal();
    return true;
}
