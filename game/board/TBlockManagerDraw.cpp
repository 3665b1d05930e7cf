#include "board/BoardGeometry.h"
#include "board/TBlockManager.h"

void TBlockManager::Draw() {
    if (mBoardState == kBoardLevelCleared) {
        // The banner replaces the blocks until the next rows are filled.
        mServices->DrawBanner(
            TString::Format("Level %i Cleared\n%i Points!", mLevel - 1, static_cast<int>(LevelClearBonus(mLevel - 1))));
    } else {
        // Blocks of a stack being dragged carry the on-top flag and pass over the others.
        for (bool onTop : {false, true})
            for (const TBlock& b : mBlocks)
                if (b.mOnTop == onTop)
                    mServices->DrawBlock(b.mKind,
                                         TVec2(b.mPosition.x + kSpriteOffsetX, b.mPosition.y + kSpriteOffsetY));
        if (mBoardState == kBoardGameOver) mServices->DrawBanner("Game Over");
    }
    for (TExplosionSlot& slot : mSlots)
        if (slot.mActive && slot.mSystem) slot.mSystem->Draw();
}
