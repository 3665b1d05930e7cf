// Every particle function on known stacks: what it pushes, what it does to the particle, and
// which arguments it refuses.

#include <cmath>
#include <functional>

#include "ParticleTestSupport.h"
#include "core/TRandom.h"
#include "particles/ParticleFunctions.h"
#include "particles/ParticleRandom.h"

namespace particletest {
namespace {

// Evaluates particle functions directly, with no script or stream in between. A test lays argument
// entries on a TParticleStack with Fill, marks them as arguments with BeginCall, and then calls
// Evaluate on a small test particle. The large table holds calls that must leave the particle as
// it was; separate tests cover writes to the particle, parameters and random draws. The remaining
// tests check class ids, result sizes computed without evaluating, and the limits of the stack
// itself.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A particle of 12 floats 100, 101, ... in members of 2, 2, 1, 4, 1 and 2 floats.
struct TTestParticle {
    TTestParticle() {
        // Each float tells its own index, so a result of 105 can only have come from float 5.
        for (int i = 0; i < 12; ++i) floats[i] = 100.0f + static_cast<float>(i);
        // The sizes add up to 12 and put the members at offsets 0, 2, 4, 5, 9 and 10.
        const uint8_t sizes[] = {2, 2, 1, 4, 1, 2};
        ref.SetMembers(0, sizes, 6);
        ref.mData = floats;
        // The step in milliseconds: time scaling multiplies by 0.25, so 4 becomes 1 and -8 becomes
        // -2.
        ref.mTime = 250;
    }
    float floats[14] = {};  // two floats past the members, which no function may touch
    // Points into floats of the same object, so a copied TTestParticle would still refer to the
    // floats of the original.
    TParticleRef ref;
};

// One call and its outcome. When ok is false the result is not looked at, and the test checks
// instead that the stack is unchanged.
struct TCase {
    const char* what;
    TParticleFactory make;
    TValues below;  // entries under the arguments, left alone by the call
    TValues args;
    bool ok;
    std::vector<float> result;  // the pushed entry (none when the function pushes nothing)
    bool pushes = true;
};

// These wrappers give functions whose constructors need arguments the plain factory signature that
// the table stores.
std::shared_ptr<TParticleFunction> Push2() { return std::make_shared<FPush<TVec2>>(TVec2(3, 4)); }
std::shared_ptr<TParticleFunction> Push4() { return std::make_shared<FPush<TVec4>>(TVec4(1, 2, 3, 4)); }
std::shared_ptr<TParticleFunction> PushScalar() { return std::make_shared<FPush<float>>(-2.5f); }
std::shared_ptr<TParticleFunction> Member3() { return std::make_shared<FGetParticleParam>(int16_t{5}, uint8_t{4}); }
// Asks for floats 11 and 12. Float 12 exists in the test array but lies past the 12 member floats,
// so the read must be refused.
std::shared_ptr<TParticleFunction> MemberPastEnd() {
    return std::make_shared<FGetParticleParam>(int16_t{11}, uint8_t{2});
}
// A read of no floats is a success and pushes an empty entry, which differs from pushing nothing.
std::shared_ptr<TParticleFunction> ZeroMember() { return std::make_shared<FGetParticleParam>(int16_t{4}, uint8_t{0}); }
// Offset -1 means the first parameter, and the stack in the table test is built without
// parameters.
std::shared_ptr<TParticleFunction> MissingParameter() {
    return std::make_shared<FGetParticleParam>(int16_t{-1}, uint8_t{2});
}

// Some results worked out: index of (2, 2) reads float 2 + 2 - 1 = 3, which holds 103, and (2.9,
// 1.7) is cut to (2, 1) and reads float 2. Vec takes its size from the number of arguments, so {1,
// 2} and {3} give two floats and the 3 is dropped. The fade at 150 spends 100 in its first
// segment, is 50 / 200 = 0.25 into the second, and gives 10 + 0.25 * 20 = 15. At -50 the first
// segment runs backwards: 0 - 0.5 * 10 = -5.
const TCase kCases[] = {
    // Arithmetic on one to four floats; the second operand's floats are read behind the first.
    {"add 1", &FAdd::Create, {}, {{1.5f}, {2}}, true, {3.5f}},
    {"add 4", &FAdd::Create, {{9, 9}}, {{1, 2, 3, 4}, {10, 20, 30, 40}}, true, {11, 22, 33, 44}},
    {"add takes b from behind a", &FAdd::Create, {}, {{1, 2}, {10}, {20}}, false, {}},
    {"add of unequal sizes", &FAdd::Create, {}, {{1, 2, 3}, {10, 20, 30, 40}}, true, {11, 22, 33}},
    {"sub 3", &FSub::Create, {}, {{1, 2, 3}, {0.5f, 0.25f, 4}}, true, {0.5f, 1.75f, -1}},
    {"add of 5 floats", &FAdd::Create, {}, {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}}, false, {}},
    {"mul 2 by scalar", &FMul::Create, {}, {{1.5f, -2}, {4}}, true, {6, -8}},
    {"mul by a vector", &FMul::Create, {}, {{1, 2, 3}, {1, 2}}, false, {}},
    {"div 4 by scalar", &FDiv::Create, {}, {{1, 2, 3, 4}, {2}}, true, {0.5f, 1, 1.5f, 2}},
    {"div by zero", &FDiv::Create, {}, {{1, -1}, {0}}, true, {kInf, -kInf}},
    {"one argument to add", &FAdd::Create, {}, {{1}}, false, {}},
    // Comparisons of scalars.
    {"lt true", &FLt::Create, {}, {{1}, {2}}, true, {1}},
    {"lt equal", &FLt::Create, {}, {{2}, {2}}, true, {0}},
    {"le equal", &FLe::Create, {}, {{2}, {2}}, true, {1}},
    {"le false", &FLe::Create, {}, {{3}, {2}}, true, {0}},
    {"lt NaN", &FLt::Create, {}, {{kNaN}, {2}}, true, {0}},
    {"lt of vectors", &FLt::Create, {}, {{1, 2}, {2}}, false, {}},
    // Time: the step is 250 ms.
    {"time scale 2", &FTimeScale::Create, {}, {{4, -8}}, true, {1, -2}},
    {"time scale needs one argument", &FTimeScale::Create, {}, {{4}, {1}}, false, {}},
    {"age", &FAge::Create, {{7}}, {}, true, {250}},
    {"age with an argument", &FAge::Create, {}, {{1}}, false, {}},
    // Vectors from scalars: the floats that start at the first argument.
    {"vec of 3", &FVec::Create, {}, {{1}, {2}, {3}}, true, {1, 2, 3}},
    {"vec of a vector and a scalar", &FVec::Create, {}, {{1, 2}, {3}}, true, {1, 2}},
    {"vec of none", &FVec::Create, {}, {}, false, {}},
    {"vec of 5", &FVec::Create, {}, {{1}, {2}, {3}, {4}, {5}}, false, {}},
    // The particle: member offset m, component k reads float m + k - 1.
    {"index", &FIndex::Create, {}, {{2}, {2}}, true, {103}},
    {"index truncates", &FIndex::Create, {}, {{2.9f}, {1.7f}}, true, {102}},
    {"index of the last member float", &FIndex::Create, {}, {{11}, {1}}, true, {111}},
    {"index past the members", &FIndex::Create, {}, {{11}, {2}}, false, {}},
    {"index before the particle", &FIndex::Create, {}, {{0}, {0}}, false, {}},
    {"index of NaN", &FIndex::Create, {}, {{kNaN}, {1}}, false, {}},
    {"index of a huge offset", &FIndex::Create, {}, {{3e9f}, {1}}, false, {}},
    {"newindex past the members", &FNewIndex::Create, {}, {{12}, {1}, {5}}, false, {}},
    {"assign past the members", &FAssign::Create, {}, {{1, 2}, {11}, {2}}, false, {}},
    {"assign of a negative offset", &FAssign::Create, {}, {{1}, {-1}, {1}}, false, {}},
    {"assign with two arguments", &FAssign::Create, {}, {{1}, {0}}, false, {}},
    // Constants and member reads whatever the arguments.
    {"push scalar", &PushScalar, {}, {}, true, {-2.5f}},
    {"push vec2", &Push2, {}, {{1}}, true, {3, 4}},
    {"push vec4", &Push4, {}, {}, true, {1, 2, 3, 4}},
    {"member read", &Member3, {}, {}, true, {105, 106, 107, 108}},
    {"member of no floats", &ZeroMember, {}, {}, true, {}},
    {"member past the particle", &MemberPastEnd, {}, {}, false, {}},
    {"parameter that does not exist", &MissingParameter, {}, {}, false, {}},
    // Fading over time: (t, A, d1, B, d2, C).
    {"fade of one value", &FFade::Create, {}, {{1e6f}, {5, 6}}, true, {5, 6}},
    {"fade at the start", &FFade::Create, {}, {{0}, {0, 10}, {100}, {10, 30}}, true, {0, 10}},
    {"fade half way", &FFade::Create, {}, {{50}, {0, 10}, {100}, {10, 30}}, true, {5, 20}},
    {"fade at the end of a segment", &FFade::Create, {}, {{100}, {0, 10}, {100}, {10, 30}}, true, {10, 30}},
    {"fade into the second segment", &FFade::Create, {}, {{150}, {0}, {100}, {10}, {200}, {30}}, true, {15}},
    {"fade past the last segment", &FFade::Create, {}, {{301}, {0}, {100}, {10}, {200}, {30}}, true, {30}},
    {"fade extrapolates before 0", &FFade::Create, {}, {{-50}, {0}, {100}, {10}}, true, {-5}},
    {"fade with a trailing duration", &FFade::Create, {}, {{500}, {1}, {100}, {2}, {100}}, true, {2}},
    {"fade reads its arguments above other entries",
     &FFade::Create,
     {{7, 7, 7}, {8}},
     {{25}, {0}, {100}, {4}},
     true,
     {1}},
    {"fade of one argument", &FFade::Create, {}, {{1}}, false, {}},
    // Directions.
    {"rotation 0", &F2dRotation::Create, {}, {{0}}, true, {1, 0}},
    {"rotation of a vector", &F2dRotation::Create, {}, {{0, 1}}, false, {}},
    // Expiry.
    {"expire 0", &FExpire::Create, {}, {{0}}, true, {0}},
    {"expire of a vector", &FExpire::Create, {}, {{1, 1}}, false, {}},
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.what; }

class ParticleFunctionCase : public ::testing::TestWithParam<TCase> {};

TEST_P(ParticleFunctionCase, PushesItsResultOrRefusesWithNothingPushed) {
    const TCase& c = GetParam();
    TTestParticle particle;
    // A second particle that no function sees, kept as the expected state of the floats.
    const TTestParticle untouched;
    TParticleStack stack;
    TValues all = c.below;
    all.insert(all.end(), c.args.begin(), c.args.end());
    Fill(stack, all);
    // Only the topmost entries, as many as there are arguments, belong to the call. Those from
    // below lie under them and must survive it.
    ASSERT_TRUE(stack.BeginCall(static_cast<uint8_t>(c.args.size())));
    std::shared_ptr<TParticleFunction> f = c.make();
    ASSERT_EQ(f->Evaluate(&particle.ref, &stack), c.ok);
    const int below = static_cast<int>(c.below.size());
    if (!c.ok) {
        // A refusal must leave the arguments in place as well. SameFloats does the comparing
        // because some refused arguments are NaN, which is not equal to itself under ==.
        EXPECT_EQ(stack.Top(), static_cast<int>(all.size()));
        for (size_t i = 0; i < all.size(); ++i) EXPECT_TRUE(SameFloats(EntryValue(stack, static_cast<int>(i)), all[i]));
    } else {
        // The result takes the place of the arguments at once, before any EndCall. In the fade
        // with two entries below it, the four arguments make six entries, and three remain after
        // the push.
        ASSERT_EQ(stack.Top(), below + 1);
        EXPECT_EQ(EntryValue(stack, below), c.result);
    }
    for (int i = 0; i < below; ++i) EXPECT_EQ(EntryValue(stack, i), c.below[i]);
    // Runs over all 14 floats, so a write just past the members would be caught too.
    for (int i = 0; i < 14; ++i) EXPECT_EQ(particle.floats[i], untouched.floats[i]) << i;
    EXPECT_TRUE(particle.ref.mAlive);
}

// GoogleTest needs a different name for each case, so the texts in the table must stay distinct
// after CaseName has converted them.
INSTANTIATE_TEST_SUITE_P(Table, ParticleFunctionCase, ::testing::ValuesIn(kCases),
                         [](const auto& testInfo) { return CaseName(testInfo.param.what); });

// Functions that write the particle: what they change and what they push.
TEST(ParticleFunctionWrites, NewIndexAssignAndExpireChangeTheParticle) {
    struct TWrite {
        TParticleFactory make;
        TValues args;
        std::vector<float> pushed;  // empty: nothing pushed
        int first;                  // the floats written from here
        std::vector<float> written;
        bool alive;
    };
    // Newindex at offset 5, component 3 writes float 5 + 3 - 1 = 7. Assign cuts its offset 9.7 to
    // 9, and with a size of 0 it succeeds without writing. Expire pushes 1 rather than its
    // argument, and NaN expires the particle just as 0.5 does.
    const TWrite writes[] = {
        {&FNewIndex::Create, {{5}, {3}, {-1}}, {-1}, 7, {-1}, true},
        {&FAssign::Create, {{1, 2, 3}, {9.7f}, {3}}, {}, 9, {1, 2, 3}, true},
        {&FAssign::Create, {{}, {0}, {0}}, {}, 0, {}, true},
        {&FExpire::Create, {{0.5f}}, {1}, 0, {}, false},
        {&FExpire::Create, {{kNaN}}, {1}, 0, {}, false},
    };
    for (const TWrite& w : writes) {
        TTestParticle particle;
        // Taken before the call and then overlaid with the expected writes, so the comparison also
        // catches a write to any other float.
        std::vector<float> want(particle.floats, particle.floats + 14);
        std::copy(w.written.begin(), w.written.end(), want.begin() + w.first);
        TParticleStack stack;
        Fill(stack, w.args);
        ASSERT_TRUE(stack.BeginCall(static_cast<uint8_t>(w.args.size())));
        ASSERT_TRUE(w.make()->Evaluate(&particle.ref, &stack));
        EXPECT_EQ(std::vector<float>(particle.floats, particle.floats + 14), want);
        EXPECT_EQ(particle.ref.mAlive, w.alive);
        stack.EndCall();
        // Closing the call drops the arguments, leaving only what was pushed.
        if (w.pushed.empty()) {
            // Assign pushes nothing, so its three arguments stay on the stack until EndCall
            // removes them.
            EXPECT_EQ(stack.Top(), 0);
        } else {
            ASSERT_EQ(stack.Top(), 1);
            EXPECT_EQ(EntryValue(stack, 0), w.pushed);
        }
    }
}

TEST(ParticleFunctionWrites, NegativeMemberOffsetsEvaluateTheParameterFunctions) {
    TFixedPoint point;
    TParticleFunction* parameters[] = {&point};
    TParticleStack stack(parameters);
    TTestParticle particle;
    stack.Clear();
    ASSERT_TRUE(stack.BeginCall(0));
    // Offset -1 picks the first entry of parameters, whose function pushes (7, 8). Offset -2 would
    // be a second entry, which this array does not have.
    ASSERT_TRUE(FGetParticleParam(-1, 2).Evaluate(&particle.ref, &stack));
    EXPECT_EQ(EntryValue(stack, 0), (std::vector<float>{7, 8}));
    EXPECT_FALSE(FGetParticleParam(-2, 2).Evaluate(&particle.ref, &stack));
}

// Random functions against a twin of the generator with the same seed.
class ParticleRandomFunctions : public ::testing::Test {
protected:
    void SetUp() override {
        // Both generators start from one seed and stay in step only while the test draws from the
        // twin as often, and in the same order, as the function draws from gRandom.
        gRandom->Seed(20240611);
        mTwin.Seed(20240611);
    }
    std::vector<float> Evaluate(const TParticleFunction& f, const TValues& args) {
        Fill(mStack, args);
        EXPECT_TRUE(mStack.BeginCall(static_cast<uint8_t>(args.size())));
        EXPECT_TRUE(f.Evaluate(&mParticle.ref, &mStack));
        // Entry 0 is the result because the stack holds nothing but the arguments, and the push
        // takes their place.
        return EntryValue(mStack, 0);
    }
    // GoogleTest builds the fixture's members before it calls SetUp, so the hold is already in
    // place when gRandom is seeded.
    TParticleRandomHold mHold;
    TRandom mTwin;
    TParticleStack mStack;
    TTestParticle mParticle;
};

TEST_F(ParticleRandomFunctions, RangeDrawsOncePerComponent) {
    const std::vector<float> got = Evaluate(FRange(), {{0, 10}, {1, 30}});
    // Initializers in one declaration run from left to right, so u0 is the first draw and belongs
    // to the first component. As two arguments of one call, their order would not be fixed.
    const float u0 = mTwin.RandomFloat(), u1 = mTwin.RandomFloat();
    EXPECT_EQ(got, (std::vector<float>{0 + u0 * (1 - 0), 10 + u1 * (30 - 10)}));
    // Equal next numbers show that the function drew exactly twice: one draw more or less would
    // leave the generators out of step.
    EXPECT_EQ(gRandom->NextU32(), mTwin.NextU32());
}

TEST_F(ParticleRandomFunctions, PickDrawsOnceAndPushesTheChosenArgumentWithItsSize) {
    const TValues args = {{1}, {2, 3}, {4, 5, 6}};
    for (int i = 0; i < 20; ++i) {
        const std::vector<float> got = Evaluate(FPick(), args);
        // The twin's draw gives an index into the three arguments. Comparing whole vectors checks
        // the size as well, since the arguments have one, two and three floats.
        EXPECT_EQ(got, args[mTwin.RandomRange(0, 2)]);
    }
    EXPECT_EQ(gRandom->NextU32(), mTwin.NextU32());
}

TEST_F(ParticleRandomFunctions, RadiusIsAPointOnTheCircle) {
    for (float r : {0.0f, 1.0f, 25.0f}) {
        // The pair (100, 200) is accepted as a second argument but does not enter the expected
        // point, which lies around the origin. Radius 0 also uses up a draw, or the next radius
        // would be compared with the wrong angle.
        const std::vector<float> got = Evaluate(F2dRadius(), {{r}, {100, 200}});
        // The angle is rounded to float and only then widened to double for the sine and cosine.
        // The exact comparison depends on keeping these steps.
        const float a = mTwin.RandomFloat() * 2.0f * 3.1415927f;
        EXPECT_EQ(got, (std::vector<float>{static_cast<float>(r * std::cos(double{a})),
                                           static_cast<float>(r * std::sin(double{a}))}));
    }
}

TEST_F(ParticleRandomFunctions, WrongArgumentsDrawNothing) {
    struct TRefusal {
        TParticleFactory make;
        TValues args;
    };
    // These cover a range over unequal sizes or with one end only, a pick from nothing, and a
    // radius given two scalars, a vector or no argument.
    const TRefusal refusals[] = {
        {&FRange::Create, {{1, 2}, {3}}}, {&FRange::Create, {{1}}},       {&FPick::Create, {}},
        {&F2dRadius::Create, {{1}, {2}}}, {&F2dRadius::Create, {{1, 2}}}, {&F2dRadius::Create, {}},
    };
    for (const TRefusal& r : refusals) {
        Fill(mStack, r.args);
        ASSERT_TRUE(mStack.BeginCall(static_cast<uint8_t>(r.args.size())));
        EXPECT_FALSE(r.make()->Evaluate(&mParticle.ref, &mStack));
    }
    // One check after the loop is enough: the twin has drawn nothing since seeding, so a draw in
    // any of the refused calls would show here.
    EXPECT_EQ(gRandom->NextU32(), mTwin.NextU32());
}

TEST(ParticleFunctionKinds, EachClassAnswersToItsFactoryAndTheBase) {
    const TParticleFactory factories[] = {
        &FTimeScale::Create, &FAge::Create,      &FExpire::Create,    &FVec::Create,   &FAdd::Create,
        &FSub::Create,       &FMul::Create,      &FDiv::Create,       &FLt::Create,    &FLe::Create,
        &FIndex::Create,     &FNewIndex::Create, &FAssign::Create,    &FRange::Create, &FPick::Create,
        &FFade::Create,      &F2dRadius::Create, &F2dRotation::Create};
    for (TParticleFactory make : factories) {
        std::shared_ptr<TParticleFunction> f = make();
        EXPECT_TRUE(f->IsKindOf(TParticleFunction::ClassId()));
        // Every function is tried against the id of every factory, so related ones such as FAdd
        // and FSub, or FLt and FLe, must not answer for each other.
        for (TParticleFactory other : factories) EXPECT_EQ(f->IsKindOf(MakeClassId(other)), other == make);
    }
    // Constants and member reads are made by none of the listed factories, so they must answer to
    // the base class alone.
    for (std::shared_ptr<TParticleFunction> f : {PushScalar(), Push2(), Member3()}) {
        EXPECT_TRUE(f->IsKindOf(TParticleFunction::ClassId()));
        for (TParticleFactory other : factories) EXPECT_FALSE(f->IsKindOf(MakeClassId(other)));
    }
}

TEST(ParticleFunctionSizes, ResultSizesFollowTheArguments) {
    struct TSize {
        TParticleFactory make;
        std::vector<uint8_t> args;
        uint8_t size;
    };
    // Sizes come from the argument sizes alone. Pick reports its first argument's size, 2,
    // although it may push the one of 3 floats, and fade reports that of its second argument, the
    // first value. Assign gives 0 because it pushes nothing, as do add and fade when the argument
    // that sets the size is absent.
    const TSize sizes[] = {
        {&FAdd::Create, {3, 3}, 3},       {&FMul::Create, {2, 1}, 2},        {&FTimeScale::Create, {4}, 4},
        {&FVec::Create, {1, 1, 1}, 3},    {&FFade::Create, {1, 4, 1, 4}, 4}, {&FPick::Create, {2, 3}, 2},
        {&FRange::Create, {2, 2}, 2},     {&FLt::Create, {1, 1}, 1},         {&FAge::Create, {}, 1},
        {&FAssign::Create, {2, 1, 1}, 0}, {&F2dRadius::Create, {1}, 2},      {&F2dRotation::Create, {1}, 2},
        {&FAdd::Create, {}, 0},           {&FFade::Create, {1}, 0},
    };
    // Without arguments the size pointer is null, so ResultSize must look at the count before it
    // reads a size.
    for (const TSize& s : sizes)
        EXPECT_EQ(s.make()->ResultSize(static_cast<uint8_t>(s.args.size()), s.args.empty() ? nullptr : s.args.data()),
                  s.size);
    EXPECT_EQ(FGetParticleParam(3, 7).ResultSize(0, nullptr), 7);
    // A constant keeps its own size whatever the argument count. The count of 5 comes with a null
    // pointer, so the sizes must not be read.
    EXPECT_EQ(FPush<TVec3>(TVec3()).ResultSize(5, nullptr), 3);
}

// The stack's bounds: 255 entries and 1020 floats.
TEST(ParticleStackBounds, PushesPastEitherBoundAreRefused) {
    TParticleStack stack;
    stack.Clear();
    const float four[4] = {1, 2, 3, 4};
    // This uses 254 * 4 + 1 = 1017 floats. Three are still free, so the refusal that follows can
    // only come from the limit on entries.
    for (int i = 0; i < 255; ++i) ASSERT_TRUE(stack.Push(four, i < 254 ? 4 : 1)) << i;
    EXPECT_FALSE(stack.Push(four, 1));
    EXPECT_EQ(stack.Top(), 255);

    stack.Clear();
    float wide[255] = {};
    // Four entries of 255 fill all 1020 floats while nearly all entries are free, which tests the
    // other limit by itself.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(stack.Push(wide, 255));
    EXPECT_FALSE(stack.Push(wide, 1));
    // An empty entry needs no floats, so it still fits and becomes the fifth entry.
    EXPECT_TRUE(stack.Push(wide, 0));
    EXPECT_FALSE(stack.Push(wide, 256));
    // Five entries are on the stack, so a call cannot claim six arguments, while claiming all five
    // is allowed.
    EXPECT_FALSE(stack.BeginCall(6));
    EXPECT_TRUE(stack.BeginCall(5));
}

}  // namespace
}  // namespace particletest
