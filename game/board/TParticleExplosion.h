#pragma once
// The particle system of an explosion slot: the board's explosion script, reading the slot's
// locus as its member "dLocus". The system is made when the slot first flies: a slot that is
// never used costs no script state, and one that is has no particles before its first step
// either way.

#include <memory>

#include "board/TBoardServices.h"
#include "core/TString.h"

class ExplosionLocus;
class TLuaParticleSystem;

constexpr const char* kExplosionScript = "gamepiece/spinshine.lua";

class TParticleExplosion final : public TExplosionSystem {
public:
    // `locus` must outlive this (the slot that owns both destroys the system first).
    explicit TParticleExplosion(ExplosionLocus* locus, TString script = kExplosionScript);
    ~TParticleExplosion() override;

    void Update(int elapsedMs) override;
    void Draw() override;

    // Null until the first step.
    TLuaParticleSystem* GetSystem() const { return mSystem.get(); }

private:
    ExplosionLocus* mLocus;
    TString mScript;
    std::unique_ptr<TLuaParticleSystem> mSystem;
};

// What TBoardServices::CreateExplosionSystem hands the board for a particle explosion.
std::unique_ptr<TExplosionSystem> CreateParticleExplosion(ExplosionLocus* locus);
