#pragma once
// What the board asks of the engine around it: its block sprites, its banner text, its two
// sounds and the particle systems of its explosions. Every operation here does nothing by
// default, so a board built without services plays by the same rules, silently and unseen.

#include <memory>

#include "core/TString.h"
#include "core/Vector.h"

class ExplosionLocus;

enum class TBoardSound {
    kSwap,     // "audio/sfx/swapstacks.ogg", in memory, group 1000
    kLanding,  // "audio/sfx/sfx_typing_01.ogg", in memory, group 1000
};

// The particle system of one explosion slot, running "gamepiece/spinshine.lua". The board
// updates and draws it only while its slot is active; it keeps its particles otherwise.
class TExplosionSystem {
public:
    virtual ~TExplosionSystem() = default;
    virtual void Update(int elapsedMs) = 0;
    // Drawn with offset (0, 0, 0).
    virtual void Draw() = 0;
};

class TBoardServices {
public:
    virtual ~TBoardServices() = default;

    // Called once per slot while the board is built. The system reads `locus` as its member
    // "dLocus" and must not outlive it (the slot that owns both destroys the system first).
    // No system: the slot's explosions still fly, with nothing to show.
    virtual std::unique_ptr<TExplosionSystem> CreateExplosionSystem(ExplosionLocus* locus);

    // Plays the sound once, without looping; the instance is not kept.
    virtual void PlaySound(TBoardSound sound);
    // Pauses every playing instance of both sounds: the board is going away.
    virtual void PauseSounds();

    // The shared animated sprite of `kind` (0..5, textures "blocks/0.xml" .. "blocks/5.xml",
    // each playing its "DoAnim") draws at `at`, alpha 1, scale 1, no flags, depth -1.
    virtual void DrawBlock(int kind, const TVec2& at);
    // A text box of 330 x 500 at the board's origin, centred both ways, "fonts/arial" size 30,
    // black.
    virtual void DrawBanner(const TString& text);
};
