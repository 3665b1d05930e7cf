#pragma once
// The particle library "particles.lua", compiled at build time into a binary chunk.

#include <cstddef>

extern const unsigned char kParticleLibraryChunk[];
extern const std::size_t kParticleLibraryChunkSize;
