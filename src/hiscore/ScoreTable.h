#pragma once
// The rows of a hiscore table, local or from the server, and the ranking of a new local
// score.

#include "core/TString.h"

#include <vector>

struct TScoreEntry {
    int rank = 0;
    int score = 0;
    TString name;
    TString gameData;
    TString serverData;  // XML text the game adds to a submission
    TString version;
    bool anonymous = true;
    bool submitted = false;
    TString guid;
};

struct TScoreTable {
    TString name;
    std::vector<TScoreEntry> rows;
};

struct TScoreCategory {
    TString tableId;
    TString displayName;
};

struct TScoreAccount {
    TString player;
    TString accountName;
    TString password;
};

// A local table never holds more rows than this.
inline constexpr int kMaxLocalRows = 500;

// Ranks `entry` into the table, which holds its rows best first. An equal score goes after
// the rows it ties with. With replaceOwn, the first row of entry.name is replaced when the
// new score is better (the new row keeps that row's GUID) and nothing changes otherwise. A
// full table drops a score below all of its rows, or its last row. Ranks are the rows'
// positions afterwards. Returns whether the table changed.
bool RankScore(TScoreTable* table, TScoreEntry entry, bool replaceOwn);
