#include "board/TBlockManager.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "board/BoardGeometry.h"
#include "core/RuntimeRandom.h"
#include "core/TRandom.h"

namespace {

// Start levels beyond this come only from a damaged preference; the cap keeps the level
// counter and the endless speed far from overflow.
constexpr int kMaxLevel = 1000000;

bool IsBoardColumn(int column) { return column >= 0 && column < TBlockManager::kColumnCount; }

// Every block, piece and burst draws from a generator of its own, seeded from the runtime source.
TRandom SeededRandom(uint32_t seed) {
    TRandom random;
    random.Seed(seed);
    return random;
}

}  // namespace

TBlockManager::TBlockManager(std::shared_ptr<TBoardServices> services)
    : mServices(services ? std::move(services) : std::make_shared<TBoardServices>()) {
    for (TExplosionSlot& slot : mSlots) {
        slot.mSystem = mServices->CreateExplosionSystem(&slot.mLocus);
        slot.mLocus.mLocus = TVec2(50, 50);
        slot.mActive = false;
    }
}

TBlockManager::~TBlockManager() { mServices->PauseSounds(); }

void TBlockManager::SetMode(int mode) { mMode = mode; }

void TBlockManager::SetLevel(int n) {
    n = std::clamp(n, 1, kMaxLevel);
    mLevel = n;
    if (mMode == kModeEndless) mSpeed += 0.1f * static_cast<float>(n);
}

int TBlockManager::CountInState(int32_t state) const {
    return static_cast<int>(
        std::count_if(mBlocks.begin(), mBlocks.end(), [state](const TBlock& b) { return b.mState == state; }));
}

bool TBlockManager::IsTopReached() const {
    return std::any_of(mBlocks.begin(), mBlocks.end(),
                       [](const TBlock& b) { return b.mState == kBlockLanded && b.mY < kBlockHeight; });
}

bool TBlockManager::HasLandedStack(int column) const {
    return std::any_of(mBlocks.begin(), mBlocks.end(),
                       [column](const TBlock& b) { return b.mColumn == column && b.mState == kBlockLanded; });
}

TBlock TBlockManager::GetTopBlock(int column) const {
    TBlock top;
    top.mPosition.y = 500;
    for (const TBlock& b : mBlocks)
        if (b.mColumn == column && b.mState == kBlockLanded && b.mPosition.y < top.mPosition.y) top = b;
    return top;
}

void TBlockManager::MoveDroppingBlocks(int from, int to, int limit, bool onTop) {
    for (TBlock& b : mBlocks) {
        if (b.mColumn != from || b.mState == kBlockLanded || !(b.mPosition.y > static_cast<float>(limit))) continue;
        b.mColumn = to;
        b.mOnTop = onTop;
    }
}

void TBlockManager::RelabelStack(int from, int to, bool onTop) {
    for (TBlock& b : mBlocks) {
        if (b.mColumn != from || b.mState != kBlockLanded) continue;
        b.mColumn = to;
        b.mOnTop = onTop;
    }
}

void TBlockManager::FillRows(int rows) {
    rows = std::clamp(rows, 1, 6);
    for (int r = 0; r < rows; ++r) {
        const float y = kFloorY - kBlockHeight * static_cast<float>(r);
        for (int c = 0; c < kColumnCount; ++c) {
            TRandom random = SeededRandom(static_cast<uint32_t>(RuntimeRand()));
            TBlock block;
            block.mColumn = c;
            block.mY = y;
            block.mPosition = TVec2(ColumnX(c), y);
            block.mState = kBlockLanded;
            block.mKind = random.RandomRange(0, kPlainKindCount - 1);
            // Four places back is the block of this column one row down.
            if (r > 0)
                while (block.mKind == mBlocks[mBlocks.size() - kColumnCount].mKind)
                    block.mKind = random.RandomRange(0, kPlainKindCount - 1);
            mBlocks.push_back(block);
        }
    }
}

void TBlockManager::AddPieces(int count) {
    count = std::clamp(count, 1, kColumnCount);
    TBlock pieces[kColumnCount];
    for (int i = 0; i < count; ++i) {
        TRandom random = SeededRandom(static_cast<uint32_t>(RuntimeRand()));
        TBlock& piece = pieces[i];
        auto taken = [&](int column) {
            return std::any_of(pieces, pieces + i, [column](const TBlock& p) { return p.mColumn == column; });
        };
        do piece.mColumn = random.RandomRange(0, kColumnCount - 1);
        while (taken(piece.mColumn));
        piece.mKind = random.RandomRange(0, kBlockKindCount - 1);
        piece.mY = 0;
        piece.mPosition = TVec2(ColumnX(piece.mColumn), 0);
        piece.mState = kBlockWaiting;
        piece.mTimer = 2000;
    }
    mBlocks.insert(mBlocks.end(), pieces, pieces + count);
}

void TBlockManager::SpawnExplosions(const TVec2& p, int count) {
    // One burst never takes more than the whole ring.
    count = std::clamp(count, 0, mSlotCount);
    if (mNextSlot + count > mSlotCount) mNextSlot = 0;
    // Two successive draws multiplied; the runtime's range keeps the product inside 32 bits.
    const uint32_t first = static_cast<uint32_t>(RuntimeRand());
    const uint32_t second = static_cast<uint32_t>(RuntimeRand());
    TRandom random = SeededRandom(first * second);
    for (int i = 0; i < count; ++i) {
        TExplosionSlot& slot = mSlots[mNextSlot + i];
        const int angle = random.RandomRange(0, 360);
        const float a = static_cast<float>(angle * std::numbers::pi / 180.0);
        slot.mVelocity = TVec2(static_cast<float>(std::sin(static_cast<double>(a))),
                               static_cast<float>(std::cos(static_cast<double>(a))));
        slot.mActive = true;
        slot.mLocus.mLocus = TVec2(p.x + kSpriteOffsetX, p.y + kSpriteOffsetY);
        slot.mAge = 0;
    }
    mNextSlot += count;
}

void TBlockManager::SwapStacks(int from, int to) {
    // Columns off the board are refused along with everything the rules refuse.
    if (mBoardState != kBoardPlaying || !IsBoardColumn(from) || !IsBoardColumn(to) || std::abs(from - to) != 1 ||
        !HasLandedStack(from))
        return;
    const float a = GetTopBlock(from).mPosition.y;
    // Pieces in the air in the column that is to receive the taller stack, and already below
    // its top, go over to the column of the shorter one.
    if (HasLandedStack(to)) {
        const float b = GetTopBlock(to).mPosition.y;
        if (b > a)
            MoveDroppingBlocks(to, from, static_cast<int>(a - kBlockHeight), false);
        else if (b < a)
            MoveDroppingBlocks(from, to, static_cast<int>(b - kBlockHeight), true);
    } else {
        MoveDroppingBlocks(to, from, static_cast<int>(a - kBlockHeight), false);
    }
    // Only the column numbers change; the blocks slide over in the steps that follow.
    RelabelStack(from, -1, true);
    RelabelStack(to, from, false);
    RelabelStack(-1, to, true);
    mServices->PlaySound(TBoardSound::kSwap);
}
