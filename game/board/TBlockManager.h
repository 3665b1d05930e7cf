#pragma once
// The puzzle itself: four columns of blocks, the rules that drop, land, match and chain them,
// the score, level and speed, the level-clear and game-over phases, the flying explosions, and
// the drawing of all of it. It has no input and no timer: the game window ticks it with the
// elapsed time, passes on the player's stack swaps and calls Draw from its own drawing.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "board/TBlock.h"
#include "board/TBoardServices.h"
#include "board/TExplosionSlot.h"

enum TBoardState : int32_t {
    kBoardPlaying = 0,
    kBoardLevelCleared = 1,
    kBoardChainRunning = 2,
    kBoardGameOver = 3,
    kBoardFinished = 4,
};

enum TBoardMode : int32_t {
    kModeLevelBased = 0,
    kModeEndless = 1,
};

class TBlockManager {
public:
    static constexpr int kColumnCount = 4;
    static constexpr int kExplosionSlotCount = 150;

    // Without services the board keeps every rule and shows and sounds nothing.
    explicit TBlockManager(std::shared_ptr<TBoardServices> services = nullptr);
    ~TBlockManager();
    // The particle systems hold the addresses of the slots' loci: the board stays where it is.
    TBlockManager(const TBlockManager&) = delete;
    TBlockManager& operator=(const TBlockManager&) = delete;

    // One rule step. A block falls the whole board in `fallSeconds` seconds at speed 1.
    void Update(int fallSeconds, float elapsedMs);
    // Swaps the landed stacks of two neighbouring columns while play runs.
    void SwapStacks(int from, int to);
    // Fills the bottom rows (1 to 6) with plain blocks, no kind on top of its own kind.
    void FillRows(int rows);
    // Adds 1 to 4 waiting pieces at the top, each in a column of its own.
    void AddPieces(int count);
    void Draw();

    void SetMode(int mode);
    // In endless mode a start level also raises the speed.
    void SetLevel(int n);

    uint32_t GetScore() const { return mScore; }
    uint32_t GetShownScore() const { return mShownScore; }
    int GetLevel() const { return mLevel; }
    int GetConnections() const { return mConnections; }
    bool IsFinished() const { return mBoardState == kBoardFinished; }

    int CountWaiting() const { return CountInState(kBlockWaiting); }
    int CountFalling() const { return CountInState(kBlockFalling); }
    int CountChained() const { return CountInState(kBlockChained); }
    // True when the stack of some column has reached the top row.
    bool IsTopReached() const;
    bool HasLandedStack(int column) const;
    // The highest landed block of the column (meant for a column that has one).
    TBlock GetTopBlock(int column) const;

private:
    friend struct TBoardProbe;

    int CountInState(int32_t state) const;
    void MoveDroppingBlocks(int from, int to, int limit, bool onTop);
    void RelabelStack(int from, int to, bool onTop);
    void SpawnExplosions(const TVec2& p, int count);

    void CatchUpShownScore();
    void UpdateExplosions(float dt);
    void RemoveExploding();
    void UpdatePlaying(float dt, float fallStep, int falling);
    void StepBlock(size_t index, float dt, float fallStep, int falling);
    void Fall(size_t index, float fallStep);
    void FallBy(size_t index, float distance);
    void StartChain(size_t head);
    void UpdateChain(float dt);
    void MoveChainHead(size_t head, float distance);
    void TestChainHead(size_t head);
    void UpdateLevelCleared(float dt);
    void UpdateGameOver(float dt);

    uint32_t mScore = 0;
    uint32_t mShownScore = 0;
    uint32_t mThreshold = 4000;
    int32_t mLevel = 1;
    float mBoardTimer = 0;
    int32_t mConnections = 0;
    float mSpeed = 1.0f;
    int32_t mChain = 0;
    int32_t mMode = kModeLevelBased;
    int32_t mBoardState = kBoardPlaying;
    std::vector<TBlock> mBlocks;
    // Before the slots: their particle systems may lean on the services until they are gone.
    std::shared_ptr<TBoardServices> mServices;
    std::array<TExplosionSlot, kExplosionSlotCount> mSlots;
    int32_t mSlotCount = kExplosionSlotCount;
    int32_t mNextSlot = 0;
};
