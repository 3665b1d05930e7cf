/*
 * Runs one explosion's script: the first Update builds and loads the particle system, and Draw has
 * nothing to show before that.
 */
#include "board/TParticleExplosion.h"

#include "board/ExplosionLocus.h"
#include "particles/TLuaParticleSystem.h"

TParticleExplosion::TParticleExplosion(ExplosionLocus* locus, TString script)
    : mLocus(locus), mScript(std::move(script)) {}

// Defined here because the header only forward-declares TLuaParticleSystem, and destroying the
// unique_ptr needs the whole type.
TParticleExplosion::~TParticleExplosion() = default;

void TParticleExplosion::Update(int elapsedMs) {
    if (!mSystem) {
        mSystem = std::make_unique<TLuaParticleSystem>();
        mSystem->AddParameter("dLocus", mLocus);
        mSystem->Load(mScript);
    }
    mSystem->Update(elapsedMs);
}

void TParticleExplosion::Draw() {
    if (mSystem) mSystem->Draw(TVec3(0, 0, 0));
}

std::unique_ptr<TExplosionSystem> CreateParticleExplosion(ExplosionLocus* locus) {
    return std::make_unique<TParticleExplosion>(locus);
}
