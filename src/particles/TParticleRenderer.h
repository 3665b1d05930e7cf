#pragma once
// How a particle system's live particles reach the screen, and what a new particle starts as.

#include <memory>

#include "core/TString.h"
#include "core/Vector.h"

class TParticleCollection;
class TTexture;

class TParticleRenderer {
public:
    virtual ~TParticleRenderer() = default;
    // Draws the pool's live particles moved by `offset`, their opacity times `alpha`.
    virtual void Render(const TVec3& offset, float alpha, const TParticleCollection& pool) = 0;
    // An empty texture draws nothing.
    virtual void SetTexture(std::shared_ptr<TTexture> texture) = 0;
    virtual void SetOption(const TString& name, float value) = 0;
    // The floats copied over the start of every new particle before its set-up runs.
    virtual const float* GetDefaultParticle() const = 0;
    virtual int GetDefaultParticleSize() const = 0;
};
