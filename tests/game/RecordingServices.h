/*
 * Answers the board's calls without sound or graphics and keeps records for tests to read. Sounds,
 * blocks, banners and explosion draws share one list, so their order can be checked; explosion
 * updates, exact block positions and loci have lists of their own. The explosion systems record
 * through a plain pointer to the services that made them, which must outlive them.
 */
#pragma once
// Board services that write down what the board asked of them.

#include <memory>
#include <string>
#include <vector>

#include "board/ExplosionLocus.h"
#include "board/TBoardServices.h"

struct TRecordingServices : TBoardServices {
    struct System : TExplosionSystem {
        System(TRecordingServices* owner, int index, ExplosionLocus* locus)
            : mOwner(owner), mIndex(index), mLocus(locus) {}
        void Update(int elapsedMs) override { mOwner->mUpdates.push_back({mIndex, elapsedMs}); }
        void Draw() override { mOwner->mCalls.push_back("system " + std::to_string(mIndex)); }
        TRecordingServices* mOwner;
        int mIndex;
        ExplosionLocus* mLocus;
    };
    struct SystemUpdate {
        int mSlot;
        int mElapsedMs;
    };

    std::unique_ptr<TExplosionSystem> CreateExplosionSystem(ExplosionLocus* locus) override {
        mLoci.push_back(locus);
        // The locus is already in the list, so size minus one is its slot: the first system is 0.
        return std::make_unique<System>(this, static_cast<int>(mLoci.size()) - 1, locus);
    }
    void PlaySound(TBoardSound sound) override {
        mCalls.push_back(sound == TBoardSound::kSwap ? "sound swap" : "sound landing");
    }
    void PauseSounds() override { ++mPauses; }
    void DrawBlock(int kind, const TVec2& at) override {
        // The text drops fractions, so 82.7 reads as 82; mBlockPositions keeps the exact values.
        mCalls.push_back("block " + std::to_string(kind) + " at " + std::to_string(static_cast<int>(at.x)) + "," +
                         std::to_string(static_cast<int>(at.y)));
        mBlockPositions.push_back(at);
    }
    void DrawBanner(const TString& text) override { mCalls.push_back(std::string("banner ") + text.CStr()); }

    int Count(const std::string& call) const {
        int n = 0;
        // Counts whole-string matches only; "block 1" does not find "block 1 at 82,0".
        for (const std::string& c : mCalls) n += c == call;
        return n;
    }

    std::vector<ExplosionLocus*> mLoci;
    std::vector<SystemUpdate> mUpdates;
    std::vector<std::string> mCalls;
    std::vector<TVec2> mBlockPositions;
    int mPauses = 0;
};
