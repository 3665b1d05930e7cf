#include "hiscore/ScoreTable.h"

#include <cstddef>
#include <utility>

bool RankScore(TScoreTable* table, TScoreEntry entry, bool replaceOwn) {
    std::vector<TScoreEntry>& rows = table->rows;
    if (replaceOwn) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].name != entry.name) continue;
            if (rows[i].score >= entry.score) return false;
            entry.guid = rows[i].guid;
            rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    size_t position = 0;
    while (position < rows.size() && rows[position].score >= entry.score) ++position;
    // Only a full table can have every place taken by a better or equal score; a replaced
    // row always leaves room.
    if (position >= static_cast<size_t>(kMaxLocalRows)) return false;
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(position), std::move(entry));
    if (rows.size() > static_cast<size_t>(kMaxLocalRows)) rows.resize(kMaxLocalRows);
    // Removing the player's old row leaves a gap in the ranks, and a loaded file may hold
    // any ranks at all; the shown rank is always the row's place.
    for (size_t i = 0; i < rows.size(); ++i) rows[i].rank = static_cast<int>(i) + 1;
    return true;
}
