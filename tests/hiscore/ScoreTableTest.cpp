// Ranking of new local scores into a table.

#include "hiscore/ScoreTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Leaves rank unset on purpose of the callers: RankScore is what assigns it, and the tests check
// the result.
TScoreEntry Row(const char* name, int score, const char* guid = "") {
    TScoreEntry row;
    row.name = name;
    row.score = score;
    row.guid = guid;
    return row;
}

// "name:score:rank" per row.
std::vector<std::string> Describe(const TScoreTable& table) {
    std::vector<std::string> out;
    // Rows are listed by position but print their stored rank, so a rank that disagrees with the
    // row's place shows up in the comparison.
    for (const TScoreEntry& row : table.rows)
        out.push_back(std::string(row.name.CStr()) + ":" + std::to_string(row.score) + ":" + std::to_string(row.rank));
    return out;
}

// Feeds the rows one at a time in the given order, which is what lets the tests control who
// arrived first among equal scores. Results of RankScore are ignored, so refused rows vanish
// silently.
TScoreTable Ranked(const std::vector<TScoreEntry>& rows, bool replaceOwn = false) {
    TScoreTable table;
    for (const TScoreEntry& row : rows) RankScore(&table, row, replaceOwn);
    return table;
}

TEST(ScoreTableTest, ScoresAreRankedBestFirstInAnyOrder) {
    // Must start in ascending order: next_permutation stops after the last ordering, so only a
    // sorted start visits all six.
    std::vector<int> order = {80, 90, 100};
    do {
        std::vector<TScoreEntry> rows;
        for (int score : order) rows.push_back(Row("p", score));
        EXPECT_EQ(Describe(Ranked(rows)), (std::vector<std::string>{"p:100:1", "p:90:2", "p:80:3"}));
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(ScoreTableTest, AnEqualScoreGoesAfterTheOnesItTies) {
    // The three rows with 50 arrive with other scores between them, and still end up at ranks 2, 3
    // and 4 in order of arrival.
    TScoreTable table = Ranked({Row("first", 50), Row("top", 70), Row("second", 50), Row("low", 10), Row("third", 50)});
    EXPECT_EQ(Describe(table),
              (std::vector<std::string>{"top:70:1", "first:50:2", "second:50:3", "third:50:4", "low:10:5"}));
}

TEST(ScoreTableTest, AFullTableKeepsItsBestFiveHundred) {
    TScoreTable table;
    // Scores run from 1000 to 1499, each better than all before it, so every insertion lands at
    // the top and the 500 rows exactly fill the table.
    for (int i = 0; i < kMaxLocalRows; ++i) RankScore(&table, Row("p", 1000 + i), false);
    ASSERT_EQ(table.rows.size(), 500u);

    EXPECT_FALSE(RankScore(&table, Row("low", 5), false));
    // A tie goes after its equal, which here would be place 501, so a score of 1000 is refused
    // just like the 5 above.
    EXPECT_FALSE(RankScore(&table, Row("tie", 1000), false));
    EXPECT_EQ(table.rows.size(), 500u);
    EXPECT_EQ(table.rows.back().score, 1000);

    EXPECT_TRUE(RankScore(&table, Row("high", 5000), false));
    ASSERT_EQ(table.rows.size(), 500u);
    EXPECT_EQ(Describe(table).front(), "high:5000:1");
    // The new 5000 pushed out the old last row with 1000, so 1001 is now last, at rank 500.
    EXPECT_EQ(table.rows.back().score, 1001);
    EXPECT_EQ(table.rows.back().rank, 500);
}

TEST(ScoreTableTest, ReplaceOwnKeepsOneRowPerPlayer) {
    struct Case {
        const char* what;
        int newScore;
        bool changed;
        std::vector<std::string> expected;
    };
    // The player's stored score is 50. Only 95 and 60 beat it and change the table; 30, 50 and 20
    // return false and leave all rows as they were.
    const Case cases[] = {
        {"better moves up", 95, true, {"me:95:1", "a:90:2", "b:40:3"}},
        {"better stays in place", 60, true, {"a:90:1", "me:60:2", "b:40:3"}},
        {"better falls below another", 30, false, {"a:90:1", "me:50:2", "b:40:3"}},
        {"equal changes nothing", 50, false, {"a:90:1", "me:50:2", "b:40:3"}},
        {"worse changes nothing", 20, false, {"a:90:1", "me:50:2", "b:40:3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TScoreTable table = Ranked({Row("a", 90, "ga"), Row("me", 50, "gme"), Row("b", 40, "gb")});
        // The new row carries a guid that no stored row has, so the player is found by name. The
        // row must keep its first guid, gme, even when its score is replaced.
        EXPECT_EQ(RankScore(&table, Row("me", c.newScore, "fresh"), true), c.changed);
        EXPECT_EQ(Describe(table), c.expected);
        for (const TScoreEntry& row : table.rows)
            if (row.name == TString("me")) {
                EXPECT_STREQ(row.guid.CStr(), "gme");
            }
    }
}

TEST(ScoreTableTest, ReplaceOwnAddsAPlayerWithoutARow) {
    // No row is named new, so replaceOwn has nothing to replace and the score is inserted by the
    // usual ranking, between 90 and 40.
    TScoreTable table = Ranked({Row("a", 90), Row("b", 40)});
    EXPECT_TRUE(RankScore(&table, Row("new", 60, "g"), true));
    EXPECT_EQ(Describe(table), (std::vector<std::string>{"a:90:1", "new:60:2", "b:40:3"}));
}

TEST(ScoreTableTest, RanksFollowThePlacesWhateverTheTableHeld) {
    TScoreTable table;
    // Rows are pushed directly, bypassing RankScore, to get wrong ranks and a wrong order: scores
    // 93, 93 and 98. One insertion renumbers all the rows by place but does not sort them, so 98
    // stays third.
    for (int rank : {7, 7, 2}) {
        TScoreEntry row = Row("old", 100 - rank);
        row.rank = rank;
        table.rows.push_back(row);
    }
    RankScore(&table, Row("new", 1), false);
    EXPECT_EQ(Describe(table), (std::vector<std::string>{"old:93:1", "old:93:2", "old:98:3", "new:1:4"}));
}

}  // namespace
