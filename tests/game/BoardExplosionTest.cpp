// The board's explosion slots running real particle systems: the script reads each slot's
// locus as "dLocus" and follows it as the board moves it.

#include <gtest/gtest.h>

#include "BoardProbe.h"
#include "board/ExplosionLocus.h"
#include "board/TParticleExplosion.h"
#include "core/FileMap.h"
#include "particles/TLuaParticleSystem.h"
#include "support/TempLog.h"

namespace {

// Each step spawns one particle at the locus, which the animation reads again into pSeen: both
// reads of a step see the same point. A particle lives for one step.
const char kScript[] = R"(
SetNumParticles(8)
pSeen = Allocate(2)
pPosition:Init(dLocus)
pSeen:Anim(dLocus)
Anim(fExpire(fLess(0.5, pFrame)))
pFrame:Anim(pFrame + 1)
function Update() CreateParticles(1) end
)";

struct TParticleServices : TBoardServices {
    std::unique_ptr<TExplosionSystem> CreateExplosionSystem(ExplosionLocus* locus) override {
        return CreateParticleExplosion(locus);
    }
};

class BoardExplosionTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterMemoryFile(kExplosionScript, kScript, sizeof kScript - 1); }
    void TearDown() override { RegisterMemoryFile(kExplosionScript, nullptr, 0); }
    TempLog mLog;
};

TParticleExplosion& System(TBlockManager& board, int slot) {
    return static_cast<TParticleExplosion&>(*TBoardProbe::Slots(board)[slot].mSystem);
}

TEST_F(BoardExplosionTest, SlotsMakeTheirSystemWhenTheyFirstFlyAndFeedThemTheLocus) {
    TBlockManager board(std::make_shared<TParticleServices>());
    for (int slot = 0; slot < TBlockManager::kExplosionSlotCount; ++slot)
        ASSERT_EQ(System(board, slot).GetSystem(), nullptr);
    TBoardProbe::Blocks(board) = {Parked(0)};
    TBoardProbe::SpawnExplosions(board, TVec2(100, 200), 2);
    board.Update(5, 15);
    for (int slot : {0, 1}) {
        TLuaParticleSystem* system = System(board, slot).GetSystem();
        ASSERT_NE(system, nullptr);
        const TVec2 locus = TBoardProbe::Slots(board)[slot].mLocus.mLocus;
        const TParticleCollection& pool = system->GetCollection();
        ASSERT_EQ(pool.GetLiveCount(), 1);
        const float* p = pool.Record(pool.FirstLive());
        // Spawned and animated in the same step, after the board moved the locus.
        EXPECT_EQ(p[0], locus.x);
        EXPECT_EQ(p[1], locus.y);
        EXPECT_EQ(p[10], locus.x);
        EXPECT_EQ(p[11], locus.y);
        EXPECT_NE(locus.x, 141.0f);
    }
    EXPECT_EQ(System(board, 2).GetSystem(), nullptr);

    // The next step: the first particle has expired, and the new one starts where the locus
    // is now.
    const TVec2 before = TBoardProbe::Slots(board)[0].mLocus.mLocus;
    board.Update(5, 15);
    const TVec2 after = TBoardProbe::Slots(board)[0].mLocus.mLocus;
    ASSERT_NE(before.x, after.x);
    const TParticleCollection& pool = System(board, 0).GetSystem()->GetCollection();
    ASSERT_EQ(pool.GetLiveCount(), 1);
    const float* p = pool.Record(pool.FirstLive());
    EXPECT_EQ(p[0], after.x);
    EXPECT_EQ(p[10], after.x);
    EXPECT_FALSE(mLog.Has("rror")) << mLog.Text();
}

TEST_F(BoardExplosionTest, AMissingScriptLeavesTheExplosionsFlyingWithNothingToShow) {
    RegisterMemoryFile(kExplosionScript, nullptr, 0);
    TBlockManager board(std::make_shared<TParticleServices>());
    TBoardProbe::Blocks(board) = {Parked(0)};
    TBoardProbe::SpawnExplosions(board, TVec2(100, 200), 1);
    board.Update(5, 15);
    board.Draw();
    EXPECT_EQ(ActiveSlots(board), 1);
    EXPECT_FALSE(System(board, 0).GetSystem()->GetCollection().HasRecords());
}

}  // namespace
