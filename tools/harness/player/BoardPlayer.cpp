#include "BoardPlayer.h"

#include <algorithm>
#include <cstdlib>

#include "os/display/PngFile.h"

namespace harness {

namespace {

// The board's geometry, in its own pixels: four columns 82 wide, blocks 45 high, the floor
// row at 405.
constexpr int kColumns = 4;
constexpr int kColumnWidth = 82;
constexpr int kBlockHeight = 45;
constexpr int kFloorRow = 405;
constexpr int kChainTarget = 4;
constexpr int kChainHead = 5;

// Points of a block that tell the kinds apart: its body at both ends, its symbol in the middle.
constexpr int kSampleX[] = {8, 20, 41, 62, 74};
constexpr int kSampleY[] = {8, 16, 28, 37};
// How close a pixel must come to the art's (squared distance in RGB).
constexpr int kCloseEnough = 40 * 40;
// Of the 20 points, this many make a block: a light streak runs over a resting block now and
// then, a block squashes as it lands, and the sparks of a burst fly over its neighbours; other
// kinds and the empty well show a handful at most, and the kind seen must stand out by this much.
constexpr int kEnoughLikeness = 11;
constexpr int kStandOut = 5;

int Distance(uint32_t a, uint32_t b) {
    const int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
    const int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
    const int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

// The kind that looks most like the frame at (left, top), or -1.
int KindAt(const TFrame& frame, const TBlockLooks& looks, int left, int top, int* likeness = nullptr) {
    int best = -1, bestLikeness = 0, second = 0;
    for (int kind = 0; kind < 6; ++kind) {
        const int l = looks.Likeness(frame, left, top, kind);
        if (l > bestLikeness) {
            second = bestLikeness;
            best = kind;
            bestLikeness = l;
        } else {
            second = std::max(second, l);
        }
    }
    if (likeness) *likeness = bestLikeness;
    return bestLikeness >= kEnoughLikeness && bestLikeness - second >= kStandOut ? best : -1;
}

bool Has(const std::vector<int>& stack, int kind) { return std::find(stack.begin(), stack.end(), kind) != stack.end(); }

// What landing a piece of `kind` on `column` is worth when the board is to be cleared: a match
// first (best of all on a bottom block, which nothing else can clear), a chain head onto a
// stack with a target in it, a chain head into an empty column (it bursts on the floor); a
// block that matches nothing goes onto a target's stack, where the next chain takes it away,
// else into an empty column, else onto a pile, and onto a lone bottom block last.
int ClearingValue(const TSeenBoard& board, int column, int kind) {
    const int h = board.Height(column);
    const std::vector<int>& stack = board.stacks[column];
    if (h > 0 && board.Top(column) == kind) return 100 + (h == 1 ? 20 : 0);
    if (kind == kChainHead) return h > 0 && Has(stack, kChainTarget) ? 95 + 5 * h : h == 0 ? 85 : 10 - h;
    if (kind == kChainTarget) return h == 0 ? 70 : h == 1 ? 40 : 55 - 3 * h;
    if (Has(stack, kChainTarget) && board.Top(column) != kChainHead) return 60 - 3 * h;
    return h == 0 ? 35 : h == 1 ? 0 : 30 - 5 * h;
}

// What it is worth when the game is to end: the tallest stack that the piece does not match
// (a match would take blocks away).
int TowerValue(const TSeenBoard& board, int column, int kind) {
    const int h = board.Height(column);
    if (h > 0 && board.Top(column) == kind) return -50;
    if (kind == kChainHead && Has(board.stacks[column], kChainTarget)) return -50;
    return 10 * h;
}

}  // namespace

std::string TSeenBoard::Describe() const {
    std::string text;
    for (int c = 0; c < kColumns; ++c) {
        text += "[";
        for (int kind : stacks[c]) text += std::to_string(kind);
        text += "]";
    }
    for (const TSeenPiece& piece : pieces) {
        // Appended piece by piece: g++ 12 warns falsely about `" " + std::to_string(...)`.
        text += ' ';
        text += std::to_string(piece.kind);
        text += '@';
        text += std::to_string(piece.column);
        text += ',';
        text += std::to_string(piece.y);
    }
    return text;
}

bool TBlockLooks::Load(const std::string& assetsFolder, std::string* why) {
    for (int kind = 0; kind < 6; ++kind) {
        const std::string path = assetsFolder + "/blocks/" + std::to_string(kind) + ".png";
        os::TPngImage sheet;
        std::string error;
        // The resting frame is the sheet's first, one pixel in from its corner.
        if (!os::ReadPng(path, sheet, &error) || sheet.mWidth < kWidth + 1 || sheet.mHeight < kHeight + 1) {
            if (why) *why = "cannot read the blocks of " + path + ": " + error;
            return false;
        }
        mRest[kind].resize(static_cast<size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                mRest[kind][static_cast<size_t>(y) * kWidth + x] =
                    sheet.mPixels[static_cast<size_t>(y + 1) * sheet.mWidth + x + 1];
        }
    }
    return true;
}

int TBlockLooks::Likeness(const TFrame& frame, int left, int top, int kind) const {
    int alike = 0;
    for (int sy : kSampleY) {
        for (int sx : kSampleX) {
            const int x = left + sx, y = top + sy;
            if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) continue;
            if (Distance(frame.At(x, y), mRest[kind][static_cast<size_t>(sy) * kWidth + sx]) <= kCloseEnough) ++alike;
        }
    }
    return alike;
}

TSeenBoard ReadBoard(const TFrame& frame, const TBox& board, const TBlockLooks& looks) {
    TSeenBoard seen;
    for (int c = 0; c < kColumns; ++c) {
        const int left = board.left + c * kColumnWidth;
        // Landed blocks stand in their rows, from the floor up.
        for (int row = kFloorRow; row >= 0; row -= kBlockHeight) {
            const int kind = KindAt(frame, looks, left, board.top + row);
            if (kind < 0) break;
            seen.stacks[c].push_back(kind);
        }
        // Pieces anywhere above: the best likeness over a block's height is where one stands.
        const int limit = seen.TopY(c) - kBlockHeight;
        for (int y = 0; y <= limit;) {
            int likeness = 0;
            int kind = KindAt(frame, looks, left, board.top + y, &likeness);
            if (kind < 0) {
                ++y;
                continue;
            }
            int bestY = y, bestKind = kind, bestLikeness = likeness;
            for (int next = y + 1; next <= std::min(limit, y + kBlockHeight / 2); ++next) {
                kind = KindAt(frame, looks, left, board.top + next, &likeness);
                if (kind >= 0 && likeness > bestLikeness) {
                    bestY = next;
                    bestKind = kind;
                    bestLikeness = likeness;
                }
            }
            seen.pieces.push_back({c, bestY, bestKind});
            y = bestY + kBlockHeight;
        }
    }
    std::sort(seen.pieces.begin(), seen.pieces.end(),
              [](const TSeenPiece& a, const TSeenPiece& b) { return a.y > b.y; });
    return seen;
}

TBoardMove DecideMove(const TSeenBoard& board, TPlayStyle style) {
    TBoardMove move;
    bool settled = true;
    bool falling = false;
    for (const TSeenPiece& piece : board.pieces) {
        // Pieces at the very top wait their turn; the player looks at the ones on their way.
        if (piece.y < 3) continue;
        falling = true;
        auto value = [&](int column) {
            // A stack can come under the piece only while its top is below the piece.
            if (board.Height(column) > 0 && board.TopY(column) - kBlockHeight <= piece.y) return -1000;
            const int v = style == TPlayStyle::kClear ? ClearingValue(board, column, piece.kind)
                                                      : TowerValue(board, column, piece.kind);
            return v - 2 * std::abs(column - piece.column);
        };
        int best = piece.column, bestValue = value(piece.column);
        for (int c = 0; c < kColumns; ++c) {
            if (value(c) > bestValue + 5) {
                best = c;
                bestValue = value(c);
            }
        }
        if (best == piece.column) continue;
        settled = false;
        // The stack moves one column toward the piece; an empty column moves by its neighbour
        // coming the other way.
        const int toward = piece.column > best ? 1 : -1;
        if (board.Height(best) > 0) {
            move.from = best;
            move.to = best + toward;
        } else {
            move.from = best + toward;
            move.to = best;
        }
        break;
    }
    move.fastDrop = settled && falling;
    return move;
}

bool TBoardPlayer::Fail(const std::string& why) {
    mError = why;
    return false;
}

bool TBoardPlayer::Release() {
    if (!mHolding) return true;
    mHolding = false;
    if (!mPlayer.KeyUp("space")) return Fail(mPlayer.Error());
    return true;
}

bool TBoardPlayer::Step(TPlayStyle style) {
    if (mBoard.Width() == 0 && !mPlayer.Where("class:TGame", mBoard)) return Fail(mPlayer.Error());
    TFrame frame;
    if (!mPlayer.Screenshot(frame)) return Fail(mPlayer.Error());
    const TSeenBoard seen = ReadBoard(frame, mBoard, mLooks);
    // Stacks slide for a moment after a swap and a block flashes before it bursts: the player
    // acts on what two looks in a row agree on.
    const bool steady = seen.stacks == mSeen.stacks;
    mSeen = seen;
    if (!steady) return true;
    const TBoardMove move = DecideMove(mSeen, style);
    if (move.fastDrop != mHolding) {
        if (!(move.fastDrop ? mPlayer.KeyDown("space") : mPlayer.KeyUp("space"))) return Fail(mPlayer.Error());
        mHolding = move.fastDrop;
    }
    if (move.from < 0) return true;
    // A drag from the middle of one column into the next: the game swaps the stacks as the
    // pointer crosses into the other column.
    const int y = mBoard.top + mBoard.Height() / 2;
    const int fromX = mBoard.left + move.from * kColumnWidth + kColumnWidth / 2;
    const int toX = mBoard.left + move.to * kColumnWidth + kColumnWidth / 2;
    if (!mPlayer.Drag(fromX, y, toX, y, 1)) return Fail(mPlayer.Error());
    return true;
}

}  // namespace harness
