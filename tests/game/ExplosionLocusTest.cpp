/*
 * Tests the particle function that hands the current explosion point to the particle stack as an
 * entry of two floats. The tests set the public point directly, call Evaluate, and read the
 * stack's entries back; class membership and result size are checked without a stack.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "board/ExplosionLocus.h"
#include "particles/ParticleFunctions.h"
#include "particles/ParticleStack.h"

namespace {

// Never called: only its address is used, to make a class id that the locus must not match.
void NotTheLocusFactory() {}

// Copies the entry with its size, so a comparison also fails when the number of floats is wrong.
std::vector<float> Entry(const TParticleStack& stack, int i) {
    return std::vector<float>(stack.Entry(i), stack.Entry(i) + stack.EntrySize(i));
}

TEST(ExplosionLocus, StartsAtTheOriginAndKnowsItsClass) {
    std::shared_ptr<ExplosionLocus> locus = ExplosionLocus::Create();
    ASSERT_TRUE(locus);
    EXPECT_EQ(locus->mLocus.x, 0.0f);
    EXPECT_EQ(locus->mLocus.y, 0.0f);
    EXPECT_TRUE(locus->IsKindOf(ExplosionLocus::ClassId()));
    EXPECT_TRUE(locus->IsKindOf(TParticleFunction::ClassId()));
    EXPECT_FALSE(locus->IsKindOf(MakeClassId(&NotTheLocusFactory)));
    EXPECT_FALSE(locus->IsKindOf(FAdd::ClassId()));
    EXPECT_FALSE(locus->IsKindOf(nullptr));
}

TEST(ExplosionLocus, ResultIsTwoFloatsWhateverTheArguments) {
    const uint8_t sizes[] = {1, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1};
    ExplosionLocus locus;
    struct Case {
        uint8_t argCount;
        const uint8_t* argSizes;
    };
    // The case of 255 arguments with a null size array works only if the sizes are not read.
    for (Case c : {Case{0, nullptr}, Case{1, sizes}, Case{3, sizes}, Case{11, sizes}, Case{255, nullptr}})
        EXPECT_EQ(locus.ResultSize(c.argCount, c.argSizes), 2) << int(c.argCount);
}

TEST(ExplosionLocus, EveryReadInAStepSeesTheSamePointAndTheNextStepTheMovedOne) {
    ExplosionLocus locus;
    locus.mLocus = TVec2(123.5f, -7.25f);
    TParticleStack stack;
    TParticleRef particle;
    stack.Clear();
    // Arguments handed to it are left alone: it takes none.
    const float argument = 9;
    stack.Push(&argument, 1);
    ASSERT_TRUE(stack.BeginCall(0));
    EXPECT_TRUE(locus.Evaluate(&particle, &stack));
    // The point comes from the locus and not from the particle, so a null particle gives the same
    // result.
    EXPECT_TRUE(locus.Evaluate(nullptr, &stack));
    locus.mLocus = TVec2(130.0f, 2.0f);
    EXPECT_TRUE(locus.Evaluate(&particle, &stack));
    // One argument plus three results. Each result is a copy: moving the point afterwards leaves
    // entries 1 and 2 as they were.
    ASSERT_EQ(stack.Top(), 4);
    EXPECT_EQ(Entry(stack, 0), std::vector<float>{9});
    EXPECT_EQ(Entry(stack, 1), (std::vector<float>{123.5f, -7.25f}));
    EXPECT_EQ(Entry(stack, 2), (std::vector<float>{123.5f, -7.25f}));
    EXPECT_EQ(Entry(stack, 3), (std::vector<float>{130.0f, 2.0f}));
}

TEST(ExplosionLocus, NoStackOrAFullOneIsRefused) {
    ExplosionLocus locus;
    EXPECT_FALSE(locus.Evaluate(nullptr, nullptr));
    TParticleStack stack;
    stack.Clear();
    const float one = 1;
    // 255 entries leave no room for a result, so Evaluate has to report failure.
    for (int i = 0; i < 255; ++i) stack.Push(&one, 1);
    EXPECT_FALSE(locus.Evaluate(nullptr, &stack));
}

}  // namespace
