#pragma once
// The player at the board: it looks at the frame the way a person looks at the screen (the
// blocks by their colours, the landed stacks in their rows, the pieces above them), decides
// which stack each falling piece should land on, and drags stacks sideways with the mouse and
// holds Space to drop, as a person plays.
//
// Two ways of playing: to clear the board (match every piece, send chain heads down onto the
// targets, keep the bottom blocks uncovered), and to build one tall tower and end the game.

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "Protocol.h"
#include "TPlayer.h"

namespace harness {

struct TSeenPiece {
    int column = 0;
    int y = 0;  // the top of the block, in board pixels (0 at the top, 405 for the floor row)
    int kind = 0;
};

// The board as the frame shows it.
struct TSeenBoard {
    std::array<std::vector<int>, 4> stacks;  // the kinds of each column's landed blocks, bottom first
    std::vector<TSeenPiece> pieces;          // blocks above the stacks, lowest first
    int Height(int column) const { return static_cast<int>(stacks[column].size()); }
    int Top(int column) const { return stacks[column].empty() ? -1 : stacks[column].back(); }
    // The board y of the column's top block; 450 (below the floor) for an empty column.
    int TopY(int column) const { return 405 - 45 * (Height(column) - 1); }
    std::string Describe() const;
};

// The blocks as the build's art draws them at rest: the first frame of each kind's sheet.
class TBlockLooks {
public:
    static constexpr int kWidth = 82;
    static constexpr int kHeight = 45;
    // Reads the six block sheets below the assets folder; false with a reason.
    bool Load(const std::string& assetsFolder, std::string* why);
    // How many of the look's sample points the frame shows at (left, top) for a block of
    // this kind, out of kSamples.
    int Likeness(const TFrame& frame, int left, int top, int kind) const;
    static constexpr int kSamples = 20;

private:
    std::array<std::vector<uint32_t>, 6> mRest;  // kWidth x kHeight pixels each
};

// Reads a frame: `board` is the game window's rectangle in the frame.
TSeenBoard ReadBoard(const TFrame& frame, const TBox& board, const TBlockLooks& looks);

enum class TPlayStyle { kClear, kTower };

// One decision for the board as seen: the stack to drag one column over (from, to), or none;
// and whether Space should be held.
struct TBoardMove {
    int from = -1;
    int to = -1;
    bool fastDrop = false;
};
TBoardMove DecideMove(const TSeenBoard& board, TPlayStyle style);

class TBoardPlayer {
public:
    TBoardPlayer(TPlayer& player, const TBlockLooks& looks) : mPlayer(player), mLooks(looks) {}

    // Plays until `done` says so (it is asked between moves) or `timeoutMs` passes; false
    // with the player's error when an action failed or time ran out (TimedOut then says which).
    template <class TDone>
    bool PlayUntil(TPlayStyle style, TDone done, int timeoutMs);
    // One look at the board and at most one move.
    bool Step(TPlayStyle style);
    // Lets go of Space, when it is held.
    bool Release();
    const TSeenBoard& LastSeen() const { return mSeen; }
    const std::string& Error() const { return mError; }
    bool TimedOut() const { return mTimedOut; }

private:
    bool Fail(const std::string& why);

    TPlayer& mPlayer;
    const TBlockLooks& mLooks;
    TBox mBoard;
    TSeenBoard mSeen;
    bool mHolding = false;
    bool mTimedOut = false;
    std::string mError;
};

template <class TDone>
bool TBoardPlayer::PlayUntil(TPlayStyle style, TDone done, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    mTimedOut = false;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            Release();
            mTimedOut = true;
            return Fail("the game did not get there in " + std::to_string(timeoutMs) + " ms; the board was " +
                        mSeen.Describe());
        }
        if (!Step(style)) return false;
    }
    return Release();
}

}  // namespace harness
