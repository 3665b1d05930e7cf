// The batch runner against the stack machine: every stream the batch compiler takes must
// leave every particle, the live list and the free list exactly as running the stream one
// particle at a time does; the streams it must not take (random draws, game values, reads of
// leftover stack floats) are left to the stack machine.

#include <fstream>
#include <random>
#include <sstream>

#include "ParticleTestSupport.h"
#include "particles/ParticleBatch.h"
#include "particles/ParticleFunctions.h"
#include "particles/ParticleRandom.h"
#include "particles/ParticleStream.h"

namespace particletest {
namespace {

// What a pass leaves: the live records in list order with their floats, and the order in
// which the free records would be handed out.
struct TOutcome {
    std::vector<int> live;
    std::vector<std::vector<float>> floats;
    std::vector<int> free;
};

TOutcome Outcome(TParticleCollection pool) {
    TOutcome out;
    for (int i = pool.FirstLive(); i != TParticleCollection::kNone; i = pool.NextLive(i)) {
        out.live.push_back(i);
        out.floats.emplace_back(pool.Record(i), pool.Record(i) + pool.GetFloatsPerRecord());
    }
    for (int i = pool.Spawn(); i != TParticleCollection::kNone; i = pool.Spawn()) out.free.push_back(i);
    return out;
}

::testing::AssertionResult SameOutcome(const TOutcome& general, const TOutcome& batch) {
    if (general.live != batch.live) return ::testing::AssertionFailure() << "the live lists differ";
    if (general.free != batch.free) return ::testing::AssertionFailure() << "the free lists differ";
    for (size_t p = 0; p < general.floats.size(); ++p)
        for (size_t f = 0; f < general.floats[p].size(); ++f)
            if (!SameFloats({general.floats[p][f]}, {batch.floats[p][f]}))
                return ::testing::AssertionFailure()
                       << "particle " << general.live[p] << " float " << f << ": " << general.floats[p][f]
                       << " by the stack machine, " << batch.floats[p][f] << " by the batch";
    return ::testing::AssertionSuccess();
}

// The stack machine's pass over a copy of the pool. It leaves the generator as it found it,
// so that the system's own step draws the same numbers.
TOutcome GeneralPass(const TParticleStream& stream, const std::vector<uint8_t>& members, TParticleCollection pool,
                     uint32_t ms, std::span<TParticleFunction* const> parameters = {}) {
    const TParticleRandomHold hold;
    const TRandom before = *gRandom;
    TParticleRef particle;
    particle.SetMembers(0, members.data(), static_cast<int>(members.size()));
    particle.mTime = ms;
    TParticleStack stack(parameters);
    AnimateParticles(stream, pool, particle, stack);
    *gRandom = before;
    return Outcome(pool);
}

int MemberFloats(const std::vector<uint8_t>& members) {
    TParticleRef particle;
    return particle.SetMembers(0, members.data(), static_cast<int>(members.size()));
}

// Compiles the stream and, when the batch takes it, runs both over copies of the pool.
::testing::AssertionResult BothWays(const TParticleStream& stream, const std::vector<uint8_t>& members,
                                    const TParticleCollection& pool, uint32_t ms, bool* compiled) {
    TParticleBatchProgram program;
    *compiled = program.Compile(stream, MemberFloats(members));
    if (!*compiled) return ::testing::AssertionSuccess();
    TParticleCollection batch = pool;
    program.Run(batch, ms);
    return SameOutcome(GeneralPass(stream, members, pool, ms), Outcome(batch));
}

// ---- random streams over every function

// Streams shaped like compiled statements (expressions in post-order, then an assignment, an
// expiry or nothing), with now and then a record that does not fit what is on the stack.
class TStreamMaker {
public:
    TStreamMaker(std::mt19937& rng, int memberFloats) : mRng(rng), mMemberFloats(memberFloats) {}

    TParticleStream Make() {
        for (int n = 1 + Below(6); n > 0; --n) Statement();
        return std::move(mStream);
    }

    float Number() {
        static const float kSpecial[] = {0, 1, -1, 0.5f, 300, 1e9f, -3e9f, kNaN(), kInf(), -kInf()};
        if (Below(8) == 0) return kSpecial[Below(10)];
        return static_cast<float>(std::uniform_real_distribution<double>(-500, 500)(mRng));
    }

private:
    static float kNaN() { return std::numeric_limits<float>::quiet_NaN(); }
    static float kInf() { return std::numeric_limits<float>::infinity(); }
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(mRng); }

    void Emit(std::shared_ptr<TParticleFunction> function, int argCount) {
        TParticleStreamEntry entry;
        entry.mFunction = std::move(function);
        entry.mArgCount = static_cast<uint8_t>(argCount);
        mStream.push_back(std::move(entry));
    }
    void Constant(int n, const float* v) {
        switch (n) {
            case 1: Emit(std::make_shared<FPush<float>>(v[0]), 0); break;
            case 2: Emit(std::make_shared<FPush<TVec2>>(TVec2(v[0], v[1])), 0); break;
            case 3: Emit(std::make_shared<FPush<TVec3>>(TVec3(v[0], v[1], v[2])), 0); break;
            default: Emit(std::make_shared<FPush<TVec4>>(TVec4(v[0], v[1], v[2], v[3])), 0); break;
        }
    }
    void Constant(int n) {
        const float v[4] = {Number(), Number(), Number(), Number()};
        Constant(std::clamp(n, 1, 4), v);
    }
    void Scalar(float v) { Constant(1, &v); }
    // Mostly inside the members; sometimes past them, or a game value that does not exist.
    int MemberOffset(int size) {
        if (Below(30) == 0) return mMemberFloats + Below(3) - size + 1;
        return mMemberFloats > size ? Below(mMemberFloats - size + 1) : 0;
    }
    void Member(int size) {
        const int offset = Below(60) == 0 ? -1 : MemberOffset(size);
        Emit(std::make_shared<FGetParticleParam>(static_cast<int16_t>(offset), static_cast<uint8_t>(size)), 0);
    }
    // A size that is now and then not the one asked for.
    int Size(int size) { return Below(8) == 0 ? Below(6) : size; }

    void Expr(int size, int depth) {
        if (depth > 3) return Below(2) ? Constant(size) : Member(size);
        switch (Below(size == 1 ? 19 : 12)) {
            case 0: return Constant(size);
            case 1:
            case 2: return Member(size);
            case 3: Expr(Size(size), depth + 1); return Emit(FTimeScale::Create(), 1);
            case 4:
                Expr(size, depth + 1);
                Expr(Size(size), depth + 1);
                return Emit(FAdd::Create(), 2);
            case 5:
                Expr(size, depth + 1);
                Expr(Size(size), depth + 1);
                return Emit(FSub::Create(), 2);
            case 6:
                Expr(size, depth + 1);
                Expr(Size(1), depth + 1);
                return Emit(FMul::Create(), 2);
            case 7:
                Expr(size, depth + 1);
                Expr(Size(1), depth + 1);
                return Emit(FDiv::Create(), 2);
            case 8: return Fade(size, depth);
            case 9: return Vec(size, depth);
            case 10: return Random(size, depth);
            case 11: return Misfit(depth);
            case 12: return Emit(FAge::Create(), 0);
            case 13:
                Expr(1, depth + 1);
                Expr(Size(1), depth + 1);
                return Emit(FLt::Create(), 2);
            case 14:
                Expr(1, depth + 1);
                Expr(1, depth + 1);
                return Emit(FLe::Create(), 2);
            case 15: Expr(Size(1), depth + 1); return Emit(FExpire::Create(), 1);
            case 16: Expr(Size(1), depth + 1); return Emit(F2dRotation::Create(), 1);
            case 17: return Index(depth);
            default: return NewIndex(depth);
        }
    }
    void Fade(int size, int depth) {
        const int count = 2 + Below(10);
        Expr(1, depth + 1);
        for (int k = 1; k < count; ++k) {
            if (k % 2 == 1)
                Expr(Size(size), depth + 1);
            else if (Below(3) == 0)
                Expr(Size(1), depth + 1);
            else
                Scalar(static_cast<float>(Below(400)));
        }
        Emit(FFade::Create(), count);
    }
    void Vec(int size, int depth) {
        for (int k = 0; k < size; ++k) Expr(Size(1), depth + 1);
        Emit(FVec::Create(), size);
    }
    void Random(int size, int depth) {
        switch (Below(3)) {
            case 0:
                Expr(size, depth + 1);
                Expr(size, depth + 1);
                return Emit(FRange::Create(), 2);
            case 1:
                Expr(size, depth + 1);
                Expr(size, depth + 1);
                return Emit(FPick::Create(), 2);
            default: Expr(1, depth + 1); return Emit(F2dRadius::Create(), 1);
        }
    }
    // Any function over whatever the stack holds.
    void Misfit(int depth) {
        static const TParticleFactory kAny[] = {&FTimeScale::Create, &FAdd::Create,    &FMul::Create,
                                                &FLt::Create,        &FVec::Create,    &FFade::Create,
                                                &FExpire::Create,    &FAssign::Create, &F2dRotation::Create};
        for (int n = Below(3); n > 0; --n) Expr(1 + Below(4), depth + 1);
        Emit(kAny[Below(9)](), Below(5));
    }
    // (member offset, component) as constants; sometimes a computed offset.
    void Address() {
        if (Below(10) == 0)
            Expr(1, 3);
        else
            Scalar(static_cast<float>(MemberOffset(1)));
        if (Below(10) == 0)
            Expr(1, 3);
        else
            Scalar(Below(20) == 0 ? Number() : 1.0f + static_cast<float>(Below(2)));
    }
    void Index(int) {
        Address();
        Emit(FIndex::Create(), 2);
    }
    void NewIndex(int depth) {
        Address();
        Expr(1, depth + 1);
        Emit(FNewIndex::Create(), 3);
    }

    void Statement() {
        const int size = 1 + Below(4);
        switch (Below(10)) {
            case 0: Expr(1, 0); return Emit(FExpire::Create(), 1);
            case 1: return NewIndex(0);
            case 2: return Expr(size, 0);
            default: {
                Expr(size, 0);
                if (Below(15) == 0)
                    Expr(1, 2);
                else
                    Scalar(static_cast<float>(MemberOffset(size)));
                Scalar(static_cast<float>(size));
                return Emit(FAssign::Create(), 3);
            }
        }
    }

    std::mt19937& mRng;
    const int mMemberFloats;
    TParticleStream mStream;
};

// A pool whose live list is out of address order, holding random floats.
TParticleCollection RandomPool(std::mt19937& rng, TStreamMaker& numbers, int floats) {
    TParticleCollection pool;
    const int capacity = std::uniform_int_distribution<int>(1, 150)(rng);
    pool.Init(capacity, floats);
    while (pool.Spawn() != TParticleCollection::kNone) {}
    for (int i = 0; i < capacity; ++i)
        if (rng() % 3 == 0) pool.Free(i);
    for (int n = static_cast<int>(rng() % 20); n > 0; --n) pool.Spawn();
    for (int i = 0; i < capacity; ++i)
        for (int f = 0; f < floats; ++f) pool.Record(i)[f] = numbers.Number();
    return pool;
}

TEST(ParticleBatch, RandomStreamsOverEveryFunctionRunAsTheStackMachineRunsThem) {
    std::mt19937 rng(20240611);
    int compiled = 0;
    constexpr int kStreams = 1500;
    for (int s = 0; s < kStreams; ++s) {
        std::vector<uint8_t> members;
        for (int n = 1 + static_cast<int>(rng() % 10); n > 0; --n) members.push_back(static_cast<uint8_t>(rng() % 5));
        const int floats = MemberFloats(members);
        TStreamMaker maker(rng, floats);
        const TParticleStream stream = maker.Make();
        const TParticleCollection pool = RandomPool(rng, maker, std::max(floats, 1) + static_cast<int>(rng() % 3));
        static const uint32_t kSteps[] = {16, 0, 1000, 250, 0xFFFFFFFBu};
        bool batch = false;
        ASSERT_TRUE(BothWays(stream, members, pool, kSteps[rng() % 5], &batch)) << "stream " << s;
        compiled += batch;
    }
    // The maker is meant to give the batch compiler most of what it takes and refuses alike.
    EXPECT_GT(compiled, kStreams / 4);
    EXPECT_LT(compiled, kStreams);
}

// Streams at the bounds of the evaluation stack: the batch must end where the stack machine
// refuses a push, no sooner and no later.
TEST(ParticleBatch, StreamsEndAtTheStacksBoundsAsOnTheStackMachine) {
    const auto member = [](int size) {
        TParticleStreamEntry e;
        e.mFunction = std::make_shared<FGetParticleParam>(int16_t{0}, static_cast<uint8_t>(size));
        return e;
    };
    const auto scalar = [](float v) {
        TParticleStreamEntry e;
        e.mFunction = std::make_shared<FPush<float>>(v);
        return e;
    };
    TParticleStreamEntry expire;
    expire.mFunction = FExpire::Create();
    expire.mArgCount = 1;
    struct TBound {
        const char* what;
        TParticleStream below;  // what fills the stack before a scalar 1 and its expiry
        bool expires;
    };
    const TBound bounds[] = {
        {"the last float", {member(255), member(255), member(255), member(254)}, true},
        {"a float past the last", {member(255), member(255), member(255), member(255)}, false},
        {"the last entry", TParticleStream(254, scalar(0)), true},
        {"an entry past the last", TParticleStream(255, scalar(0)), false},
    };
    const std::vector<uint8_t> members = {255};
    TParticleCollection pool;
    pool.Init(3, 255);
    for (int i = 0; i < 3; ++i) pool.Spawn();
    for (const TBound& b : bounds) {
        TParticleStream stream = b.below;
        stream.push_back(scalar(1));
        stream.push_back(expire);
        bool compiled = false;
        EXPECT_TRUE(BothWays(stream, members, pool, 16, &compiled)) << b.what;
        EXPECT_TRUE(compiled) << b.what;
        EXPECT_EQ(GeneralPass(stream, members, pool, 16).live.empty(), b.expires) << b.what;
    }
}

// ---- whole systems, and which streams run as a batch

// Sparks with members of their own, spread out by their set-up so that each differs.
const char kSetUp[] = R"(
pVelocity = Allocate(2)
pAge = Allocate(1)
pLife = Allocate(1)
SetNumParticles(100)
pPosition:Init(Vec2(fRange(-50, 50), fRange(-50, 50)))
pVelocity:Init(f2dRadius(fRange(30, 90)))
pScale:Init(fPick(0.5, 0.75, 1))
pColor:Init(Color(fRange(0, 1), fRange(0, 1), fRange(0, 1), 1))
pAge:Init(fRange(0, 700))
pLife:Init(fRange(400, 800))
)";

// The animation of the board's explosions.
const char kSparks[] = R"(
pAge:Anim(pAge + fAge())
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pVelocity:Anim(pVelocity + fTimeScale(Vec2(0, 120)))
pUp:Anim(f2dRotation(pAge * 0.01))
pColor:Anim(fFade(pAge, Color(1, 0.9, 0.5, 1), 300, Color(1, 0.6, 0.2, 0.8), 500, Color(1, 0.4, 0.1, 0)))
Anim(fExpire(fGreater(pAge, pLife)))
)";

struct TSystemCase {
    const char* what;
    std::string anim;
    bool batch;
};

void PrintTo(const TSystemCase& c, std::ostream* os) { *os << c.what; }

const TSystemCase kSystemCases[] = {
    {"the board's sparks", kSparks, true},
    {"no animation", "", true},
    {"indexed reads and writes", "pScale:Anim(pColor[4] + 1) Anim(CreateValue('newindex', {5, 2, pScale * 2}))", true},
    {"vectors made of scalars", "pUp:Anim({pScale, pAge * 2}) pFrame:Anim(fVec(pColor))", true},
    {"a fade with a trailing duration", "pScale:Anim(fFade(pAge, 1, 200, 3, 100))", true},
    // Fails for every particle: the statements after it never run.
    {"a value times a vector", "pAge:Anim(pAge + fAge()) pUp:Anim(pUp * Vec2(1, 2)) pScale:Anim(fRange(0, 1))", true},
    {"a random draw at every step", "pAge:Anim(pAge + fAge()) pScale:Anim(fRange(0, 1))", false},
    {"a random pick", "pScale:Anim(fPick(1, 2))", false},
    {"a random point", "pPosition:Anim(f2dRadius(3))", false},
    {"a game value", "pPosition:Anim(dLocus)", false},
    // A colour plus a scalar adds the floats that lie behind the scalar on the stack.
    {"an operand read past the stack's top", "pColor:Anim(pColor + pScale)", false},
    {"a fade between values of unequal sizes", "pScale:Anim(fFade(pAge, 1, 100, Vec2(1, 2)))", false},
    {"a member written at a computed offset", "Anim(CreateValue('assign', {1, pFrame, 1}))", false},
    {"a member read at a computed component", "pScale:Anim(CreateValue('index', {5, pFrame}))", false},
    // Whether the fade reaches the empty duration depends on the particle's age.
    {"a fade over a duration of no floats", "pNothing = Allocate(0) pScale:Anim(fFade(pAge, 1, 300, 2, pNothing, 3))",
     false},
};

class ParticleBatchSystem : public ParticleSystemTest, public ::testing::WithParamInterface<TSystemCase> {};

TEST_P(ParticleBatchSystem, StepsLeaveTheParticlesAsTheStackMachineDoes) {
    const TSystemCase& c = GetParam();
    TFixedPoint point;
    TParticleFunction* const parameters[] = {&point};
    TLuaParticleSystem system;
    system.AddParameter("dLocus", &point);
    ASSERT_TRUE(system.Load((std::string(kSetUp) + c.anim + "CreateParticles(90)").c_str()));
    ASSERT_EQ(system.GetCollection().GetLiveCount(), 90);
    TParticleBatchProgram program;
    EXPECT_EQ(program.Compile(system.GetAnimStream(), system.GetFloatsPerParticle()), c.batch);
    for (int step = 0; step < 12; ++step) {
        const TOutcome general =
            GeneralPass(system.GetAnimStream(), system.GetMemberSizes(), system.GetCollection(), 97, parameters);
        system.Animate(97);
        ASSERT_TRUE(SameOutcome(general, Outcome(system.GetCollection()))) << "step " << step;
        RunText(system, "CreateParticles(7)");
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, ParticleBatchSystem, ::testing::ValuesIn(kSystemCases),
                         [](const auto& testInfo) { return CaseName(testInfo.param.what); });

// The board's explosion as the game ships it.
TEST_F(ParticleSystemTest, TheGamesExplosionRunsAsABatchAndAsTheStackMachineDoes) {
    std::ifstream file(PARTICLE_ASSETS_DIR "/gamepiece/spinshine.lua");
    std::stringstream script;
    script << file.rdbuf();
    ASSERT_FALSE(script.str().empty());
    TFixedPoint point;
    TLuaParticleSystem system;
    system.AddParameter("dLocus", &point);
    ASSERT_TRUE(system.Load(script.str().c_str()));
    TParticleBatchProgram program;
    EXPECT_TRUE(program.Compile(system.GetAnimStream(), system.GetFloatsPerParticle()));
    for (int step = 0; step < 60; ++step) {
        RunText(system, "Update(0.05)");
        const TOutcome general =
            GeneralPass(system.GetAnimStream(), system.GetMemberSizes(), system.GetCollection(), 50);
        system.Animate(50);
        ASSERT_TRUE(SameOutcome(general, Outcome(system.GetCollection()))) << "step " << step;
    }
    EXPECT_GT(system.GetCollection().GetLiveCount(), 0);
}

TEST_F(ParticleSystemTest, TheBatchFollowsTheStreamAsStatementsAndMembersAreAdded) {
    TLuaParticleSystem system;
    ASSERT_TRUE(system.Load((std::string(kSetUp) + "pAge:Anim(pAge + fAge()) CreateParticles(50)").c_str()));
    const auto step = [&] {
        const TOutcome general =
            GeneralPass(system.GetAnimStream(), system.GetMemberSizes(), system.GetCollection(), 16);
        system.Animate(16);
        return SameOutcome(general, Outcome(system.GetCollection()));
    };
    ASSERT_TRUE(step());
    RunText(system, "pScale:Anim(pScale + fTimeScale(pAge))");
    ASSERT_TRUE(step());
    // A member past the old ones: a write there was refused until it existed.
    RunText(system, "pSpin = Allocate(1) SetNumParticles(60) CreateParticles(40)");
    RunText(system, "pSpin:Anim(pSpin + 1) Anim(fExpire(fGreater(pSpin, 2)))");
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(step()) << i;
    EXPECT_EQ(system.GetCollection().GetLiveCount(), 0);
    // Drawn randomness from now on: back to the stack machine, still the same.
    RunText(system, "CreateParticles(30) pScale:Anim(fRange(1, 2))");
    ASSERT_TRUE(step());
}

}  // namespace
}  // namespace particletest
