#pragma once
// A compiled stream run record by record over many particles at once, in place of running
// the whole stream for one particle after the other.
//
// That is only the same when what a record does to one particle depends on nothing but that
// particle: no random numbers (their order would change), no parameter functions (the game's
// code), no function of a class the compiler does not know, and no read of a stack float
// that the stream has not pushed there (a leftover of an earlier pass). For such a stream the
// layout of the evaluation stack is the same for every particle, so it is worked out once:
// every value becomes a row of floats with one lane per particle, member reads and writes
// become the rows that hold the members, and every check of a size or an offset is decided
// at compile time. A record that fails such a check ends the stream there for every particle,
// as it would end each particle's pass.

#include <cstdint>
#include <utility>
#include <vector>

#include "particles/ParticleStream.h"

class TParticleCollection;

class TParticleBatchProgram {
public:
    // Particles evaluated together; the rows hold this many lanes.
    static constexpr int kLanes = 64;
    // A stream that needs more rows than this is left to the stack machine.
    static constexpr int kMaxRows = 2048;

    // Compiles `stream` for particles whose members cover `memberFloats` floats. False, with
    // nothing compiled, when the stream must run one particle at a time.
    bool Compile(const TParticleStream& stream, int memberFloats);
    bool IsCompiled() const { return mCompiled; }

    // Runs the compiled stream over every live particle of the pool for a step of `ms`
    // milliseconds; the particles it expires go to the free list in live-list order.
    void Run(TParticleCollection& pool, uint32_t ms) const;

private:
    friend class TParticleBatchCompiler;

    enum class TOpKind : uint8_t { kAdd, kSub, kMul, kDiv, kLess, kLessEqual, kTimeScale, kExpire, kDirection, kFade };
    // One record's arithmetic over `n` components. Its rows are in mOperands from `first`:
    // the n results, then the arguments (see the compiler for each kind's layout).
    struct TOp {
        TOpKind kind;
        uint8_t n;
        uint8_t argCount;
        uint32_t first;
    };

    void RunLanes(float* rows, float* const* records, int count, uint32_t ms, bool* alive) const;
    void RunOp(const TOp& op, float* rows, int count, uint32_t ms, bool* alive) const;
    void RunFade(const TOp& op, float* rows, int count) const;

    bool mCompiled = false;
    int mRows = 0;
    std::vector<TOp> mOps;
    std::vector<uint16_t> mOperands;
    // (row, value): rows that hold a constant in every lane.
    std::vector<std::pair<uint16_t, float>> mConstants;
    // The row that holds the step's milliseconds, or none.
    int mTimeRow = -1;
    // (row, particle float): members read before the stream writes them.
    std::vector<std::pair<uint16_t, uint8_t>> mLoads;
    // (particle float, row): members the stream wrote, and the row of their last value.
    std::vector<std::pair<uint8_t, uint16_t>> mStores;
};
