/*
 * Gives the base function class its id from a file-local function's address.
 */
#include "particles/TParticleFunction.h"

namespace {
void ParticleFunctionId() {}
}  // namespace

TClassId TParticleFunction::ClassId() { return MakeClassId(&ParticleFunctionId); }
