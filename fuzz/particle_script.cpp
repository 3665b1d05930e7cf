// Particle scripts made from bytes: member declarations, pool sizes, spawns and Init/Anim
// statements over a grammar of every particle function, operator and kind of value, run for
// a few steps. Whatever a script asks, compiling and evaluating it must never crash or reach
// outside the particles and the evaluation stack. Whenever the animation stream runs as a
// batch, the batch must leave the particles, the live list and the free list exactly as the
// stack machine does: a difference stops the run. An input that starts with '#' is run as
// script text as it stands.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/Log.h"
#include "particles/ParticleBatch.h"
#include "particles/ParticleStack.h"
#include "particles/TLuaParticleSystem.h"
#include "particles/TParticleFunction.h"

namespace {

class TBytes {
public:
    TBytes(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    bool Done() const { return mAt >= mSize; }
    uint8_t Next() { return mAt < mSize ? mData[mAt++] : 0; }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
};

// A game value as the board feeds one: a fixed point.
struct TPoint final : TParticleFunction {
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 2; }
    bool Evaluate(TParticleRef*, TParticleStack* stack) const override {
        const float p[2] = {5, 6};
        return stack->Push(p, 2);
    }
};

class TScriptMaker {
public:
    explicit TScriptMaker(TBytes& bytes) : mBytes(bytes) {}

    std::string Script() {
        std::string text;
        while (!mBytes.Done()) text += Statement() + "\n";
        return text;
    }

private:
    std::string Number() {
        const int b = mBytes.Next();
        if (b == 255) return "1e30";
        if (b == 254) return "(0/0)";
        return std::to_string((b - 128) / 4.0);
    }

    std::string Member() {
        const uint8_t b = mBytes.Next();
        const size_t n = mMembers.size();
        return mMembers[b % n];
    }

    std::string List(int count, int depth) {
        std::string text;
        for (int i = 0; i < count; ++i) text += (i ? ", " : "") + Expr(depth + 1);
        return text;
    }

    std::string Expr(int depth) {
        if (depth > 6) return Number();
        static const char* kFunctions[] = {"fTimeScale", "fAge",     "fExpire",      "fVec",        "fRange",
                                           "fPick",      "fFade",    "f2dRadius",    "f2dRotation", "fLess",
                                           "fLessEqual", "fGreater", "fGreaterEqual"};
        static const char* kOperators[] = {"+", "-", "*", "/", "<", "<="};
        static const char* kOdd[] = {"nil",
                                     "'text'",
                                     "true",
                                     "{}",
                                     "{cmd = 'nothing', params = {1}}",
                                     "CreateValue('newindex', {1, 1, 2})",
                                     "CreateValue('assign', {1, 2, 3})"};
        switch (mBytes.Next() % 10) {
            case 0: return Number();
            case 1: return Member();
            case 2: {
                const int n = 1 + mBytes.Next() % 5;
                return "{" + List(n, depth) + "}";
            }
            case 3: return "(" + Expr(depth + 1) + " " + kOperators[mBytes.Next() % 6] + " " + Expr(depth + 1) + ")";
            case 4:
            case 5: {
                const char* f = kFunctions[mBytes.Next() % 13];
                return std::string(f) + "(" + List(mBytes.Next() % 13, depth) + ")";
            }
            case 6: return Member() + "[" + Number() + "]";
            case 7: return "-" + Expr(depth + 1);
            case 8: return "Vec2(" + Number() + ", " + Number() + ")";
            default: return kOdd[mBytes.Next() % 7];
        }
    }

    std::string Statement() {
        switch (mBytes.Next() % 9) {
            case 0: {
                const std::string name = "m" + std::to_string(mMembers.size());
                mMembers.push_back(name);
                return name + " = Allocate(" + std::to_string(mBytes.Next()) + ")";
            }
            case 1: return "SetNumParticles(" + std::to_string(mBytes.Next() % 64) + ")";
            case 2: return "CreateParticles(" + Number() + ")";
            case 3: return "Init(" + Expr(0) + ")";
            case 4: return "Anim(" + Expr(0) + ")";
            case 5: return Member() + ":Init(" + Expr(0) + ")";
            case 6: return Member() + ":Anim(" + Expr(0) + ")";
            case 7: return "SetUpGravity(" + Number() + ")";
            default: return "CompileParam(" + Expr(0) + ")";
        }
    }

    TBytes& mBytes;
    std::vector<std::string> mMembers = {"pPosition", "pUp", "pScale", "pColor", "pFrame", "dLocus"};
};

bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Both pools hold the same live records in the same order with the same floats, and hand out
// their free records in the same order.
bool SamePools(TParticleCollection a, TParticleCollection b) {
    int i = a.FirstLive(), j = b.FirstLive();
    for (; i != TParticleCollection::kNone && i == j; i = a.NextLive(i), j = b.NextLive(j))
        for (int f = 0; f < a.GetFloatsPerRecord(); ++f)
            if (!SameFloat(a.Record(i)[f], b.Record(j)[f])) return false;
    if (i != j) return false;
    for (i = a.Spawn(), j = b.Spawn(); i == j && i != TParticleCollection::kNone; i = a.Spawn(), j = b.Spawn()) {}
    return i == j;
}

void CheckBatchStep(const TLuaParticleSystem& system, int ms) {
    TParticleRef particle;
    const std::vector<uint8_t>& members = system.GetMemberSizes();
    particle.SetMembers(0, members.data(), static_cast<int>(members.size()));
    TParticleBatchProgram program;
    if (!program.Compile(system.GetAnimStream(), particle.FloatCount())) return;
    TParticleCollection general = system.GetCollection();
    TParticleCollection batch = general;
    particle.mTime = static_cast<uint32_t>(ms);
    TParticleStack stack;
    AnimateParticles(system.GetAnimStream(), general, particle, stack);
    program.Run(batch, static_cast<uint32_t>(ms));
    if (!SamePools(general, batch)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetLogFolder(("/tmp/tessavale-fuzz-particles-" + std::to_string(::getpid())).c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TPoint point;
    TLuaParticleSystem system;
    system.AddParameter("dLocus", &point);
    std::string script;
    if (size > 0 && data[0] == '#') {
        script.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    } else {
        TBytes bytes(data, size);
        script = TScriptMaker(bytes).Script();
        script += "function Update(s) CreateParticles(2) end\n";
    }
    system.Load(TString(script.c_str()));
    for (int ms : {0, 16, 1000, -5, 16}) {
        CheckBatchStep(system, ms);
        system.Update(ms);
        system.Draw(TVec3(0, 0, 0));
    }
    return 0;
}
