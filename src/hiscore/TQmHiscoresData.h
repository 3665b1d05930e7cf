#pragma once
// The state behind TQmHiscores, shared by its local-table and its server halves.

#include "core/TCipher.h"
#include "core/TString.h"
#include "hiscore/HiscoreFile.h"
#include "hiscore/LocalServerLibrary.h"
#include "hiscore/ScoreTable.h"
#include "hiscore/TSimpleHttp.h"

#include <memory>
#include <vector>

class TQmHiscoresData {
public:
    // What the last request was, so Poll knows how to read its reply.
    enum TRequestKind {
        kNoRequest = -1,
        kSubmitRequest = 0,
        kScoresRequest = 1,
        kCategoriesRequest = 2,
        kNothingToSubmit = 3
    };

    explicit TQmHiscoresData(bool saveEnabled);

    void LoadLocal();
    void SaveLocal();
    void ReadConfiguration();
    void ReadServerAddress();

    // The local table of the current game mode, null when it has none.
    TScoreTable* CurrentTable();
    TScoreAccount* AccountOf(const TString& player);
    void ForgetAccount(const TString& player);

    bool LocalPlayerBest(int* score, int* rank, TString* gameData);
    bool ServerPlayerBest(int* score, int* rank, TString* gameData);

    // The server address with "lang" and "ver", which every request starts with.
    void BeginRequest();
    int PollStatus();
    TString PollReply();
    bool HandleScoresReply();
    bool HandleCategoriesReply();
    bool HandleSubmitReply(bool* scoreReturned);
    // The text of a failed request for the player.
    TString FailureText() const;

    TString gameName;
    TString key;
    TString language = "en";
    TString gameVersion;
    TString userName;
    TString gameMode;
    int requestKind = kNoRequest;
    std::unique_ptr<TSimpleHttp> http;
    std::vector<TScoreCategory> categories;
    TString serverAddress;
    TString errorText;
    TString reply;
    TString accountName;
    std::vector<TScoreEntry> serverList;
    int ownRow = -1;
    TScoreTables localTables;
    TScoreAccounts accounts;
    // The table and player of the last submission, by name: Poll marks their rows.
    TString submissionMode;
    TString submissionPlayer;
    bool languageFixed = false;
    TString defaultError;
    std::unique_ptr<TCipher> cipher;
    bool saveEnabled;
    std::unique_ptr<TLocalServerLibrary> localServer;
};
