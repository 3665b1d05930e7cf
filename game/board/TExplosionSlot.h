#pragma once
// One of the board's fixed explosion slots: a point that flies off from a destroyed block and
// the particle system that follows it.

#include <memory>

#include "board/ExplosionLocus.h"
#include "board/TBoardServices.h"
#include "core/Vector.h"

struct TExplosionSlot {
    // Declared before the system, which reads it, so that it is destroyed after it.
    ExplosionLocus mLocus;
    TVec2 mVelocity;  // pixels per 3 ms
    std::unique_ptr<TExplosionSystem> mSystem;
    bool mActive = false;
    float mAge = 0;  // milliseconds since the slot was started
};
