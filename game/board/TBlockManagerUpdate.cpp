// The rule step. Single-precision arithmetic and the order of every walk over the block list
// are part of the rules: replays and scores depend on them.
#include <algorithm>
#include <cmath>

#include "board/BoardGeometry.h"
#include "board/TBlockManager.h"

namespace {

// Guards the float rules against a broken clock: no negative or non-finite step, and a stall
// of more than a minute counts as a minute.
constexpr float kMaxElapsedMs = 60000;

// A block or chain head moves at most one block height between two collision tests, so a
// long frame cannot carry it past a block it should have met.
constexpr float kMaxMoveBetweenTests = kBlockHeight;

float SanitizeElapsed(float elapsedMs) {
    if (!(elapsedMs > 0)) return 0;
    return std::min(elapsedMs, kMaxElapsedMs);
}

uint32_t ChainScore(int32_t chain) {
    if (chain <= 1) return 500;
    if (chain <= 4) return 1000;
    if (chain <= 6) return 2000;
    return 5000;
}

// Moves `distance` in pieces no longer than kMaxMoveBetweenTests while `stillMoving` holds;
// a distance that fits in one piece is moved in one, exactly.
template <class Move, class StillMoving>
void MoveInPieces(float distance, Move move, StillMoving stillMoving) {
    float remaining = distance;
    do {
        const float piece = std::min(remaining, kMaxMoveBetweenTests);
        remaining -= piece;
        move(piece);
    } while (remaining > 0 && stillMoving());
}

}  // namespace

void TBlockManager::Update(int fallSeconds, float elapsedMs) {
    const float dt = SanitizeElapsed(elapsedMs);
    // A whole fall in less than a second has no meaning; the integer product comes first.
    const int64_t fallMs = static_cast<int64_t>(std::max(fallSeconds, 1)) * 1000;
    const float fallStep = kFallHeight / (static_cast<float>(fallMs) / dt) * mSpeed;
    const int falling = CountFalling();

    CatchUpShownScore();
    if (CountWaiting() == 0) AddPieces(2);
    UpdateExplosions(dt);
    RemoveExploding();

    switch (mBoardState) {
        case kBoardPlaying: UpdatePlaying(dt, fallStep, falling); break;
        case kBoardChainRunning: UpdateChain(dt); break;
        case kBoardLevelCleared: UpdateLevelCleared(dt); break;
        case kBoardGameOver: UpdateGameOver(dt); break;
        default: break;
    }
}

void TBlockManager::CatchUpShownScore() {
    if (mScore <= mShownScore) return;
    const uint32_t d = mScore - mShownScore;
    mShownScore += d > 100 ? 100 : d > 50 ? 10 : 1;
}

void TBlockManager::UpdateExplosions(float dt) {
    const float h = 500.0f / (1500.0f / dt);
    for (TExplosionSlot& slot : mSlots) {
        if (!slot.mActive) continue;
        slot.mLocus.mLocus.x += slot.mVelocity.x * h;
        slot.mLocus.mLocus.y += slot.mVelocity.y * h;
        slot.mVelocity.y += 0.001f * dt;
        if (slot.mSystem) slot.mSystem->Update(static_cast<int>(dt));
        slot.mAge += dt;
        if (slot.mAge > 4000) slot.mActive = false;
    }
}

void TBlockManager::RemoveExploding() {
    for (const TBlock& b : mBlocks)
        if (b.mState == kBlockExploding) SpawnExplosions(b.mPosition, 2);
    std::erase_if(mBlocks, [](const TBlock& b) { return b.mState == kBlockExploding; });
}

void TBlockManager::UpdatePlaying(float dt, float fallStep, int falling) {
    if (mMode == kModeLevelBased) {
        // Cleared when nothing but waiting pieces is left.
        if (static_cast<int>(mBlocks.size()) == CountWaiting()) {
            mBoardTimer = 0;
            mScore += LevelClearBonus(mLevel);
            mBoardState = kBoardLevelCleared;
            if (mLevel >= 7) mSpeed += 0.1f;
            mLevel += 1;
        }
    } else if (mScore > mThreshold) {
        mThreshold += 4000;
        mSpeed += 0.1f;
        mLevel += 1;
    }
    if (IsTopReached()) {
        mBoardTimer = 0;
        mBoardState = kBoardGameOver;
        return;
    }
    for (size_t i = 0; i < mBlocks.size(); ++i) StepBlock(i, dt, fallStep, falling);
}

void TBlockManager::StepBlock(size_t index, float dt, float fallStep, int falling) {
    TBlock& block = mBlocks[index];
    const float slide = kFallHeight / (750.0f / dt);
    const float target = ColumnX(block.mColumn);
    if (block.mPosition.x > target) block.mPosition.x = std::max(block.mPosition.x - slide, target);
    if (block.mPosition.x < target) block.mPosition.x = std::min(block.mPosition.x + slide, target);

    if (block.mState == kBlockWaiting) {
        // While other blocks fall, a fresh piece holds its first second of waiting.
        if (falling == 0 || block.mTimer < 1000) {
            if (block.mTimer <= 0)
                block.mState = kBlockFalling;
            else
                block.mTimer -= dt;
        }
    } else if (block.mState == kBlockFalling) {
        Fall(index, fallStep);
    }
}

void TBlockManager::Fall(size_t index, float fallStep) {
    MoveInPieces(
        fallStep, [&](float piece) { FallBy(index, piece); }, [&] { return mBlocks[index].mState == kBlockFalling; });
}

void TBlockManager::FallBy(size_t index, float distance) {
    TBlock& self = mBlocks[index];
    self.mY += distance;
    self.mPosition.y = std::floor(self.mY);
    if (self.mPosition.y >= kFloorY) {
        if (self.mKind == kChainHeadKind) {
            self.mState = kBlockExploding;
        } else {
            self.mState = kBlockLanded;
            self.mY = kFloorY;
            self.mPosition.y = kFloorY;
            mServices->PlaySound(TBoardSound::kLanding);
        }
        return;
    }
    // Every landed block it touches counts, in list order, even after a first hit.
    for (size_t j = 0; j < mBlocks.size(); ++j) {
        if (j == index) continue;
        TBlock& b = mBlocks[j];
        if (b.mColumn != self.mColumn || b.mPosition.y - kBlockHeight > self.mPosition.y || b.mState != kBlockLanded)
            continue;
        if (b.mKind == self.mKind) {
            mScore += 50;
            self.mState = kBlockExploding;
            b.mState = kBlockExploding;
        } else if (self.mKind == kChainHeadKind) {
            StartChain(index);
        } else {
            self.mState = kBlockLanded;
            self.mY = b.mPosition.y - kBlockHeight;
            self.mPosition.y = static_cast<float>(static_cast<int>(self.mY));
            mServices->PlaySound(TBoardSound::kLanding);
        }
    }
}

void TBlockManager::StartChain(size_t head) {
    TBlock& self = mBlocks[head];
    // The nearest kind-4 block below the head, whatever its state.
    int best = 500;
    TBlock* target = nullptr;
    for (TBlock& c : mBlocks) {
        if (c.mColumn != self.mColumn || c.mKind != kChainTargetKind) continue;
        if (c.mY < static_cast<float>(best) && self.mY < c.mY) {
            best = static_cast<int>(c.mPosition.y);
            target = &c;
        }
    }
    if (!target) {
        self.mState = kBlockExploding;
        return;
    }
    target->mState = kBlockChained;
    self.mState = kBlockChained;
    mBoardTimer = 0;
    mBoardState = kBoardChainRunning;
    mChain = 0;
}

void TBlockManager::UpdateChain(float dt) {
    if (CountChained() == 0) {
        mBoardState = kBoardPlaying;
        return;
    }
    const float step = kFallHeight / (3000.0f / dt);
    for (size_t i = 0; i < mBlocks.size(); ++i) {
        const TBlock& e = mBlocks[i];
        if (e.mKind == kChainHeadKind && e.mState == kBlockChained) MoveChainHead(i, step);
    }
}

void TBlockManager::MoveChainHead(size_t head, float distance) {
    MoveInPieces(
        distance,
        [&](float piece) {
            TBlock& e = mBlocks[head];
            e.mY += piece;
            e.mPosition.y = std::floor(e.mY);
            TestChainHead(head);
        },
        [&] { return mBlocks[head].mState == kBlockChained; });
}

void TBlockManager::TestChainHead(size_t head) {
    TBlock& e = mBlocks[head];
    for (size_t j = 0; j < mBlocks.size(); ++j) {
        if (j == head) continue;
        TBlock& u = mBlocks[j];
        if (u.mColumn != e.mColumn || (u.mState != kBlockLanded && u.mState != kBlockChained) ||
            !(std::fabs(u.mY - e.mY) < kBlockHeight))
            continue;
        // Only the chained target ends the chain: a kind-4 block that merely lies in the way
        // is destroyed like any other, or the real target would stay chained for ever.
        if (u.mKind == kChainTargetKind && u.mState == kBlockChained) {
            const TVec2 burst(e.mPosition.x, (u.mPosition.y + e.mPosition.y) * 0.5f);
            SpawnExplosions(burst, 2 * mChain);
            mScore += ChainScore(mChain);
            mConnections += 1;
            u.mState = kBlockExploding;
            e.mState = kBlockExploding;
        } else {
            u.mState = kBlockExploding;
            mChain += 1;
        }
    }
}

void TBlockManager::UpdateLevelCleared(float dt) {
    if (mBoardTimer > 5000) {
        FillRows(mLevel);
        mBoardState = kBoardPlaying;
    } else {
        mBoardTimer += dt;
    }
}

void TBlockManager::UpdateGameOver(float dt) {
    if (mBoardTimer > 4000)
        mBoardState = kBoardFinished;
    else
        mBoardTimer += dt;
}
