/*
 * Runs a particle program over the live particles of a pool, a batch of up to kLanes at a time.
 * Values sit in rows, one float per particle. Run fills the rows that stay constant, gathers each
 * batch and hands it to RunLanes, which loads record fields into rows, applies the operations in
 * order and stores the results back. Operations only mark particles as expired; Run frees them
 * once the batch is stored.
 */
#include "particles/ParticleBatch.h"

#include <algorithm>
#include <vector>

#include "particles/ParticleArithmetic.h"
#include "particles/TParticleCollection.h"

namespace {

// Row r holds its lanes from rows + r * kLanes.
float* RowAt(float* rows, uint16_t row) { return rows + static_cast<std::size_t>(row) * TParticleBatchProgram::kLanes; }

// The restrict qualifiers promise that the result row is neither operand row, which lets the loop
// be vectorised; a program that breaks this has undefined behaviour.
template <class Op>
void EachLane(float* __restrict out, const float* __restrict a, const float* __restrict b, int count, Op op) {
    for (int p = 0; p < count; ++p) out[p] = op(a[p], b[p]);
}

}  // namespace

void TParticleBatchProgram::Run(TParticleCollection& pool, uint32_t ms) const {
    // Grown to the largest program run so far, and then reused by every step.
    thread_local std::vector<float> scratch;
    const std::size_t floats = static_cast<std::size_t>(mRows) * kLanes;
    if (scratch.size() < floats) scratch.resize(floats);
    float* rows = scratch.data();
    // No batch is larger than the live count, so with 10 live particles and more lanes than that
    // only 10 are filled.
    const int lanes = std::min(kLanes, pool.GetLiveCount());
    // Filled once for all batches, so no operation may write to a constant row or the time row:
    // the next batch would read the changed value.
    for (const auto& [row, value] : mConstants) std::fill_n(RowAt(rows, row), lanes, value);
    if (mTimeRow >= 0) std::fill_n(RowAt(rows, static_cast<uint16_t>(mTimeRow)), lanes, particlemath::StepTime(ms));

    int ids[kLanes];
    float* records[kLanes];
    bool alive[kLanes];
    int record = pool.FirstLive();
    while (record != TParticleCollection::kNone) {
        int count = 0;
        // The next particle is taken before any of this batch is freed, as the stack machine
        // takes it before freeing the current one.
        for (; record != TParticleCollection::kNone && count < kLanes; record = pool.NextLive(record)) {
            ids[count] = record;
            records[count++] = pool.Record(record);
        }
        // An expired particle still has its fields stored; its record is given up only after this
        // call.
        RunLanes(rows, records, count, ms, alive);
        for (int p = 0; p < count; ++p)
            if (!alive[p]) pool.Free(ids[p]);
    }
}

void TParticleBatchProgram::RunLanes(float* rows, float* const* records, int count, uint32_t ms, bool* alive) const {
    std::fill_n(alive, count, true);
    // Loads pair a row with a field, stores a field with a row. All loads come before the first
    // operation, so operations see the fields as they were when the batch began.
    for (const auto& [row, f] : mLoads) {
        float* to = RowAt(rows, row);
        for (int p = 0; p < count; ++p) to[p] = records[p][f];
    }
    for (const TOp& op : mOps) RunOp(op, rows, count, ms, alive);
    for (const auto& [f, row] : mStores) {
        const float* from = RowAt(rows, row);
        for (int p = 0; p < count; ++p) records[p][f] = from[p];
    }
}

void TParticleBatchProgram::RunOp(const TOp& op, float* rows, int count, uint32_t ms, bool* alive) const {
    const uint16_t* out = mOperands.data() + op.first;
    // Operands are row numbers, results first. A binary operation with n = 3 has its results at 0
    // to 2, the left side at 3 to 5 and the right side at 6 to 8.
    const uint16_t* in = out + op.n;
    const auto row = [rows](uint16_t r) { return RowAt(rows, r); };
    const auto binary = [&](auto f) {
        for (int k = 0; k < op.n; ++k) EachLane(row(out[k]), row(in[k]), row(in[op.n + k]), count, f);
    };
    switch (op.kind) {
        case TOpKind::kAdd: binary([](float a, float b) { return a + b; }); break;
        case TOpKind::kSub: binary([](float a, float b) { return a - b; }); break;
        case TOpKind::kMul: binary([](float a, float b) { return a * b; }); break;
        case TOpKind::kDiv: binary([](float a, float b) { return a / b; }); break;
        case TOpKind::kLess: binary([](float a, float b) { return particlemath::Less(a, b); }); break;
        case TOpKind::kLessEqual: binary([](float a, float b) { return particlemath::LessEqual(a, b); }); break;
        case TOpKind::kTimeScale: {
            const float time = particlemath::StepTime(ms);
            for (int k = 0; k < op.n; ++k) {
                float* __restrict to = row(out[k]);
                const float* __restrict from = row(in[k]);
                // 30 per second over 50 ms gives 30 * 50 / 1000 = 1.5.
                for (int p = 0; p < count; ++p) to[p] = particlemath::TimeScaled(from[p], time);
            }
            break;
        }
        case TOpKind::kExpire: {
            float* to = row(out[0]);
            const float* from = row(in[0]);
            for (int p = 0; p < count; ++p) {
                const bool expire = particlemath::Expires(from[p]);
                to[p] = expire ? 1.0f : 0.0f;
                // The flag is only ever cleared, so a later test that does not expire cannot
                // revive the particle. The remaining operations still run on its lane.
                if (expire) alive[p] = false;
            }
            break;
        }
        case TOpKind::kDirection: {
            float* x = row(out[0]);
            float* y = row(out[1]);
            const float* angle = row(in[0]);
            for (int p = 0; p < count; ++p) {
                // The pair is held locally so that the angle is read before either result is
                // written.
                float direction[2];
                particlemath::Direction(angle[p], direction);
                x[p] = direction[0];
                y[p] = direction[1];
            }
            break;
        }
        case TOpKind::kFade: RunFade(op, rows, count); break;
    }
}

// The operands of a fade: its n results, the time, then four rows for each further argument
// (a value's components, or a duration in the first).
void TParticleBatchProgram::RunFade(const TOp& op, float* rows, int count) const {
    const uint16_t* out = mOperands.data() + op.first;
    const float* time = RowAt(rows, out[op.n]);
    const uint16_t* args = out + op.n + 1;  // argument k at args + 4 * (k - 1)
    for (int p = 0; p < count; ++p) {
        // Every duration has a row, so this reader cannot fail and the result of FindFadePoint
        // needs no check.
        const auto duration = [&](int k, float* d) {
            *d = RowAt(rows, args[4 * (k - 1)])[p];
            return true;
        };
        particlemath::TFadePoint point;
        // With time 250 and arguments A, 100, B, 300, C (argCount 6), the first segment is used
        // up, leaving 150 of 300: value is 3, B, and fraction 0.5, halfway to C. At time 500 both
        // segments are used up and C stands unblended.
        particlemath::FindFadePoint(time[p], op.argCount, duration, &point);
        const uint16_t* value = args + 4 * (point.value - 1);
        if (!point.between) {
            for (int k = 0; k < op.n; ++k) RowAt(rows, out[k])[p] = RowAt(rows, value[k])[p];
        } else {
            // Two arguments on, past the duration between them, at four rows each.
            const uint16_t* next = value + 8;
            for (int k = 0; k < op.n; ++k)
                RowAt(rows, out[k])[p] =
                    particlemath::Lerp(RowAt(rows, value[k])[p], RowAt(rows, next[k])[p], point.fraction);
        }
    }
}
