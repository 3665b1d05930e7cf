#pragma once
// The player's hiscores: the local tables, one per game mode, kept in "user:hiscore.dat";
// the hiscore-server accounts remembered per player profile; and the requests to the
// hiscore server (or the local server library) for categories, score lists and
// submissions. One request is under way at a time; the caller polls it from the main
// thread.
//
// Texts meant for display (GetScore's name, GetCategoryName, Poll's error text) come out
// with text markup escaped, so a name or a server message shows as it is written.

#include "core/TString.h"

#include <memory>

class TQmHiscoresData;

class TQmHiscores {
public:
    // Kinds of SetString.
    enum { kLanguage = 0, kUserName = 1, kGameMode = 2 };
    // Results of Poll.
    enum { kPollDone = 0, kPollRunning = 1, kPollFailed = 2 };
    // Kinds of GetPlayerBest.
    enum { kLocalBest = 0, kServerBest = 1 };

    // Reads the key from the setting "encryptionkey", the local file, "hiscore.xml" and
    // "hiscoreserver.txt" of the current folder. Without saveEnabled the local file is never
    // written.
    explicit TQmHiscores(bool saveEnabled);
    ~TQmHiscores();
    TQmHiscores(const TQmHiscores&) = delete;
    TQmHiscores& operator=(const TQmHiscores&) = delete;

    // Language (ignored when "hiscore.xml" fixed it), player profile name (forgets the
    // account of the last submission), or game mode.
    void SetString(int kind, const char* text);

    // Ranks a new score of the current player into the table of the current game mode and
    // saves the file. With replaceOwn the player keeps one row, replaced only by a better
    // score.
    void AddLocalScore(int score, bool replaceOwn, const char* gameData, const char* serverData);

    // Rows of the current mode's local table, or of the last server list.
    int GetScoreCount(bool local);
    // One row; every output is optional; texts are cut to size - 1 bytes and terminated.
    bool GetScore(bool local, int row, int* rank, char* name, int nameSize, bool* anonymous, int* score, char* gameData,
                  int gameDataSize);
    // kLocalBest: the player's best local score not yet submitted. kServerBest: the player's
    // row in the last server list.
    bool GetPlayerBest(int which, int* score, int* rank, char* gameData, int gameDataSize);
    // The account remembered for the current player; either output may be null.
    bool GetStoredAccount(TString* name, TString* password);
    // A player profile was renamed: its local rows in every table and its remembered account
    // move to the new name (an account the new name already had gives way), and the file is
    // saved. False, changing nothing, when an empty or unchanged name is given.
    bool RenamePlayer(const char* oldName, const char* newName);

    void RequestCategories();
    int GetCategoryCount();
    bool GetCategoryName(int index, char* buffer, int size);
    // A category index out of range asks for the server's default table.
    void RequestScores(int category);
    // Sends the player's best unsubmitted local score, with an account when a password is
    // given; remember keeps the account for the player, otherwise it is forgotten. False
    // when the player has no such score: nothing is sent and Poll reports that.
    bool SubmitScore(const char* name, const char* password, bool remember);

    // kPollDone, kPollRunning, or kPollFailed with the error text in the buffer (cut to
    // size - 1 bytes). scoreReturned (optional) tells whether a submission's reply held the
    // score's entry.
    int Poll(char* buffer, int size, bool* scoreReturned);

private:
    std::unique_ptr<TQmHiscoresData> mData;
};
