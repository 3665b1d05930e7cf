// Compiling a stream for the batch runner: the stream is run once on a stack of symbols in
// place of floats. Each symbol names the row that will hold a float for every particle, or a
// constant. Every check a function makes of sizes, counts and offsets is made here, in the
// same order; what a function would compute becomes an operation over rows.

#include <cstring>
#include <map>
#include <typeinfo>

#include "particles/ParticleArithmetic.h"
#include "particles/ParticleBatch.h"
#include "particles/ParticleFunctions.h"
#include "particles/ParticleStack.h"

namespace {

constexpr uint16_t kNoRow = 0xFFFF;
// The widest value a function computes (wider values are only moved).
constexpr int kMaxValueFloats = 4;

// One float of a value: the row that holds it, or a constant that has no row yet.
struct TSymbol {
    uint16_t row = kNoRow;
    bool constant = false;
    float value = 0;
};
using TValue = std::vector<TSymbol>;

// What one record leads to: the next record, the end of the stream for every particle (a
// check that fails whatever the particle holds), or a stream the batch runner cannot take.
enum class TStep { kNext, kStop, kRefuse };

}  // namespace

class TParticleBatchCompiler {
public:
    TParticleBatchCompiler(TParticleBatchProgram& program, int memberFloats)
        : mProgram(program), mMemberFloats(memberFloats) {
        for (uint16_t& row : mLoadRow) row = kNoRow;
    }

    bool Compile(const TParticleStream& stream) {
        for (const TParticleStreamEntry& entry : stream) {
            const TStep step = Record(entry);
            if (step == TStep::kRefuse || mOutOfRows) return false;
            if (step == TStep::kStop) break;
        }
        for (int f = 0; f < mMemberFloats; ++f) {
            if (!mWritten[f]) continue;
            const uint16_t row = Row(mMembers[f]);
            if (row != mLoadRow[f]) mProgram.mStores.emplace_back(static_cast<uint8_t>(f), row);
        }
        return !mOutOfRows;
    }

private:
    using TOpKind = TParticleBatchProgram::TOpKind;

    TStep Record(const TParticleStreamEntry& entry) {
        if (entry.mArgCount > mTop) return TStep::kStop;
        mBase = mTop - entry.mArgCount;
        mArgCount = entry.mArgCount;
        const TStep step = Evaluate(*entry.mFunction);
        if (step == TStep::kNext) mTop = static_cast<int>(mEntries.size());
        return step;
    }

    TStep Evaluate(const TParticleFunction& function) {
        const std::type_info& type = typeid(function);
        if (type == typeid(FPush<float>)) return Constant(static_cast<const FPush<float>&>(function).GetValues(), 1);
        if (type == typeid(FPush<TVec2>)) return Constant(static_cast<const FPush<TVec2>&>(function).GetValues(), 2);
        if (type == typeid(FPush<TVec3>)) return Constant(static_cast<const FPush<TVec3>&>(function).GetValues(), 3);
        if (type == typeid(FPush<TVec4>)) return Constant(static_cast<const FPush<TVec4>&>(function).GetValues(), 4);
        if (type == typeid(FGetParticleParam)) return Member(static_cast<const FGetParticleParam&>(function));
        if (type == typeid(FAdd)) return Componentwise(TOpKind::kAdd);
        if (type == typeid(FSub)) return Componentwise(TOpKind::kSub);
        if (type == typeid(FMul)) return ByScalar(TOpKind::kMul);
        if (type == typeid(FDiv)) return ByScalar(TOpKind::kDiv);
        if (type == typeid(FLt)) return Compare(TOpKind::kLess);
        if (type == typeid(FLe)) return Compare(TOpKind::kLessEqual);
        if (type == typeid(FTimeScale)) return TimeScale();
        if (type == typeid(FAge)) return Age();
        if (type == typeid(FExpire)) return Expire();
        if (type == typeid(FVec)) return Vec();
        if (type == typeid(FIndex)) return Index();
        if (type == typeid(FNewIndex)) return NewIndex();
        if (type == typeid(FAssign)) return Assign();
        if (type == typeid(FFade)) return Fade();
        if (type == typeid(F2dRotation)) return Direction();
        // The random functions draw in particle order; any other class may do anything.
        return TStep::kRefuse;
    }

    // ---- the stack of symbols, checked as the evaluation stack checks its floats

    int ArgSize(int k) const { return static_cast<int>(mEntries[mBase + k].size()); }
    const TValue& Arg(int k) const { return mEntries[mBase + k]; }
    int RoomFrom(int k) const { return kMaxStackFloats - mOffsets[mBase + k]; }
    bool Scalars(int count) const {
        if (mArgCount != count) return false;
        for (int k = 0; k < count; ++k)
            if (ArgSize(k) != 1) return false;
        return true;
    }
    // The n floats that start at argument k, read across the entries above it. False when
    // they run past the top: those floats are whatever an earlier pass left there.
    bool FloatsFrom(int k, int n, TValue* out) const {
        out->clear();
        for (int i = mBase + k; i < mTop && static_cast<int>(out->size()) < n; ++i)
            for (const TSymbol& s : mEntries[i])
                if (static_cast<int>(out->size()) < n) out->push_back(s);
        return static_cast<int>(out->size()) == n;
    }
    bool CanPush(int n) const {
        return n >= 0 && n <= 255 && mBase < kMaxStackEntries && mOffsets[mBase] + n <= kMaxStackFloats;
    }
    TStep Push(TValue value) {
        mOffsets[mBase + 1] = mOffsets[mBase] + static_cast<int>(value.size());
        mEntries.resize(mBase);
        mEntries.push_back(std::move(value));
        return TStep::kNext;
    }
    TStep PushNothing() {
        mEntries.resize(mBase);
        return TStep::kNext;
    }

    // ---- rows

    uint16_t NewRow() {
        if (mProgram.mRows >= TParticleBatchProgram::kMaxRows) {
            mOutOfRows = true;
            return 0;
        }
        return static_cast<uint16_t>(mProgram.mRows++);
    }
    // The row of a symbol; a constant gets a row the first time it is computed with.
    uint16_t Row(const TSymbol& s) {
        if (s.row != kNoRow) return s.row;
        uint32_t bits;
        std::memcpy(&bits, &s.value, sizeof bits);
        auto found = mConstantRows.find(bits);
        if (found != mConstantRows.end()) return found->second;
        const uint16_t row = NewRow();
        mConstantRows.emplace(bits, row);
        mProgram.mConstants.emplace_back(row, s.value);
        return row;
    }
    TSymbol Result() { return TSymbol{NewRow()}; }
    // Appends an operation; its results are n new rows, returned as a value.
    TValue Op(TOpKind kind, int n, int argCount = 0) {
        mProgram.mOps.push_back({kind, static_cast<uint8_t>(n), static_cast<uint8_t>(argCount),
                                 static_cast<uint32_t>(mProgram.mOperands.size())});
        TValue results;
        for (int k = 0; k < n; ++k) {
            results.push_back(Result());
            mProgram.mOperands.push_back(results.back().row);
        }
        return results;
    }
    void Operand(const TSymbol& s) { mProgram.mOperands.push_back(Row(s)); }

    // ---- the particle's members

    TSymbol ReadMember(int f) {
        if (!mWritten[f] && mLoadRow[f] == kNoRow) {
            mLoadRow[f] = NewRow();
            mMembers[f] = TSymbol{mLoadRow[f]};
            mProgram.mLoads.emplace_back(mLoadRow[f], static_cast<uint8_t>(f));
        }
        return mMembers[f];
    }
    void WriteMember(int f, const TSymbol& s) {
        mMembers[f] = s;
        mWritten[f] = true;
    }
    // The particle float that a constant (member offset, 1-based component) names, as the
    // index functions find it; refused when either is computed, as it may differ by particle.
    TStep IndexedFloat(int64_t* f) const {
        const TSymbol& m = Arg(0)[0];
        const TSymbol& k = Arg(1)[0];
        if (!m.constant || !k.constant) return TStep::kRefuse;
        int64_t member = 0, component = 0;
        if (!particlemath::ToIndex(m.value, &member) || !particlemath::ToIndex(k.value, &component))
            return TStep::kStop;
        *f = member + component - 1;
        return *f >= 0 && *f + 1 <= mMemberFloats ? TStep::kNext : TStep::kStop;
    }

    // ---- the functions

    TStep Constant(const float* values, int n) {
        if (!CanPush(n)) return TStep::kStop;
        TValue value;
        for (int k = 0; k < n; ++k) value.push_back(TSymbol{kNoRow, true, values[k]});
        return Push(std::move(value));
    }

    TStep Member(const FGetParticleParam& function) {
        // A parameter function is the game's own code.
        if (function.GetOffset() < 0) return TStep::kRefuse;
        const int first = function.GetOffset(), n = function.GetSize();
        if (first + n > mMemberFloats || !CanPush(n)) return TStep::kStop;
        TValue value;
        for (int k = 0; k < n; ++k) value.push_back(ReadMember(first + k));
        return Push(std::move(value));
    }

    TStep Componentwise(TOpKind kind) {
        if (mArgCount != 2) return TStep::kStop;
        const int n = ArgSize(0);
        if (n > kMaxValueFloats || RoomFrom(0) < 2 * n) return TStep::kStop;
        TValue b;
        if (!FloatsFrom(1, n, &b)) return TStep::kRefuse;
        if (!CanPush(n)) return TStep::kStop;
        const TValue a = Arg(0);
        TValue result = Op(kind, n);
        for (const TSymbol& s : a) Operand(s);
        for (const TSymbol& s : b) Operand(s);
        return Push(std::move(result));
    }

    TStep ByScalar(TOpKind kind) {
        if (mArgCount != 2 || ArgSize(1) != 1) return TStep::kStop;
        const int n = ArgSize(0);
        if (n > kMaxValueFloats || !CanPush(n)) return TStep::kStop;
        const TValue a = Arg(0);
        const TSymbol k = Arg(1)[0];
        TValue result = Op(kind, n);
        for (const TSymbol& s : a) Operand(s);
        for (int i = 0; i < n; ++i) Operand(k);
        return Push(std::move(result));
    }

    TStep Compare(TOpKind kind) {
        if (!Scalars(2) || !CanPush(1)) return TStep::kStop;
        const TSymbol a = Arg(0)[0], b = Arg(1)[0];
        TValue result = Op(kind, 1);
        Operand(a);
        Operand(b);
        return Push(std::move(result));
    }

    TStep TimeScale() {
        if (mArgCount != 1 || ArgSize(0) > kMaxValueFloats || !CanPush(ArgSize(0))) return TStep::kStop;
        const TValue a = Arg(0);
        TValue result = Op(TOpKind::kTimeScale, static_cast<int>(a.size()));
        for (const TSymbol& s : a) Operand(s);
        return Push(std::move(result));
    }

    TStep Age() {
        if (mArgCount != 0 || !CanPush(1)) return TStep::kStop;
        if (mProgram.mTimeRow < 0) mProgram.mTimeRow = NewRow();
        return Push(TValue{TSymbol{static_cast<uint16_t>(mProgram.mTimeRow)}});
    }

    TStep Expire() {
        if (!Scalars(1) || !CanPush(1)) return TStep::kStop;
        const TSymbol a = Arg(0)[0];
        TValue result = Op(TOpKind::kExpire, 1);
        Operand(a);
        return Push(std::move(result));
    }

    TStep Vec() {
        const int n = mArgCount;
        if (n < 1 || n > kMaxValueFloats || RoomFrom(0) < n) return TStep::kStop;
        TValue value;
        if (!FloatsFrom(0, n, &value)) return TStep::kRefuse;
        return CanPush(n) ? Push(std::move(value)) : TStep::kStop;
    }

    TStep Index() {
        if (!Scalars(2)) return TStep::kStop;
        int64_t f = 0;
        const TStep found = IndexedFloat(&f);
        if (found != TStep::kNext) return found;
        if (!CanPush(1)) return TStep::kStop;
        return Push(TValue{ReadMember(static_cast<int>(f))});
    }

    TStep NewIndex() {
        if (!Scalars(3)) return TStep::kStop;
        int64_t f = 0;
        const TStep found = IndexedFloat(&f);
        if (found != TStep::kNext) return found;
        if (!CanPush(1)) return TStep::kStop;
        const TSymbol v = Arg(2)[0];
        WriteMember(static_cast<int>(f), v);
        return Push(TValue{v});
    }

    TStep Assign() {
        if (mArgCount != 3 || ArgSize(1) < 1) return TStep::kStop;
        const TSymbol& at = Arg(1)[0];
        if (!at.constant) return TStep::kRefuse;
        int64_t first = 0;
        const int n = ArgSize(0);
        if (!particlemath::ToIndex(at.value, &first) || first < 0 || first + n > mMemberFloats) return TStep::kStop;
        const TValue value = Arg(0);
        for (int k = 0; k < n; ++k) WriteMember(static_cast<int>(first) + k, value[k]);
        return PushNothing();
    }

    // Only a fade whose values all have the first value's size, and whose durations all hold
    // a float, pushes the same size whatever the time is.
    TStep Fade() {
        const int count = mArgCount;
        if (count < 2 || ArgSize(0) < 1) return TStep::kStop;
        const int n = ArgSize(1);
        if (n > kMaxValueFloats) return TStep::kStop;
        for (int k = 2; k < count; ++k)
            if (k % 2 == 1 ? ArgSize(k) != n : ArgSize(k) < 1) return TStep::kRefuse;
        if (!CanPush(n)) return TStep::kStop;
        std::vector<TValue> args(mEntries.begin() + mBase, mEntries.begin() + mTop);
        TValue result = Op(TOpKind::kFade, n, count);
        Operand(args[0][0]);
        for (int k = 1; k < count; ++k)
            for (int i = 0; i < 4; ++i)
                mProgram.mOperands.push_back(
                    i < static_cast<int>(args[k].size()) && (k % 2 == 1 || i == 0) ? Row(args[k][i]) : kNoRow);
        return Push(std::move(result));
    }

    TStep Direction() {
        if (mArgCount < 1 || ArgSize(0) != 1 || !CanPush(2)) return TStep::kStop;
        const TSymbol a = Arg(0)[0];
        TValue result = Op(TOpKind::kDirection, 2);
        Operand(a);
        return Push(std::move(result));
    }

    TParticleBatchProgram& mProgram;
    const int mMemberFloats;
    // The entries below the top, laid out from mOffsets as on the stack; mBase and
    // mArgCount describe the running record's call.
    std::vector<TValue> mEntries;
    int mOffsets[kMaxStackEntries + 1] = {};
    int mTop = 0;
    int mBase = 0;
    int mArgCount = 0;
    // The particle's floats as the stream has left them so far.
    TSymbol mMembers[kMaxParticleFloats];
    bool mWritten[kMaxParticleFloats] = {};
    uint16_t mLoadRow[kMaxParticleFloats];
    std::map<uint32_t, uint16_t> mConstantRows;
    bool mOutOfRows = false;
};

bool TParticleBatchProgram::Compile(const TParticleStream& stream, int memberFloats) {
    *this = TParticleBatchProgram();
    if (memberFloats < 0 || memberFloats > kMaxParticleFloats) return false;
    mCompiled = TParticleBatchCompiler(*this, memberFloats).Compile(stream);
    if (!mCompiled) *this = TParticleBatchProgram();
    return mCompiled;
}
