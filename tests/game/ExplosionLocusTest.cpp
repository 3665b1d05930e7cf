#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "board/ExplosionLocus.h"

namespace {

// Keeps every entry pushed, as the particle machine's stack would hand them on.
struct TRecordingStack {
    void Push(const float* values, uint8_t n) { mEntries.push_back(std::vector<float>(values, values + n)); }
    std::vector<std::vector<float>> mEntries;
};

void NotTheLocusFactory() {}

TEST(ExplosionLocus, StartsAtTheOriginAndKnowsItsClass) {
    std::shared_ptr<ExplosionLocus> locus = ExplosionLocus::Create();
    ASSERT_TRUE(locus);
    EXPECT_EQ(locus->mLocus.x, 0.0f);
    EXPECT_EQ(locus->mLocus.y, 0.0f);
    EXPECT_TRUE(locus->IsKindOf(ExplosionLocus::ClassId()));
    EXPECT_FALSE(locus->IsKindOf(MakeClassId(&NotTheLocusFactory)));
    EXPECT_FALSE(locus->IsKindOf(nullptr));
}

TEST(ExplosionLocus, ResultIsTwoFloatsWhateverTheArguments) {
    const uint8_t sizes[] = {1, 4, 3, 2, 1, 1, 1, 1, 1, 1, 1};
    ExplosionLocus locus;
    struct Case {
        uint8_t argCount;
        const uint8_t* argSizes;
    };
    for (Case c : {Case{0, nullptr}, Case{1, sizes}, Case{3, sizes}, Case{11, sizes}, Case{255, nullptr}})
        EXPECT_EQ(locus.ResultSize(c.argCount, c.argSizes), 2) << int(c.argCount);
}

TEST(ExplosionLocus, EveryReadInAStepSeesTheSamePointAndTheNextStepTheMovedOne) {
    ExplosionLocus locus;
    locus.mLocus = TVec2(123.5f, -7.25f);
    TRecordingStack stack;
    int particle = 0;
    EXPECT_TRUE(locus.Evaluate(&particle, &stack));
    EXPECT_TRUE(locus.Evaluate(nullptr, &stack));
    locus.mLocus = TVec2(130.0f, 2.0f);
    EXPECT_TRUE(locus.Evaluate(&particle, &stack));
    const std::vector<std::vector<float>> want = {{123.5f, -7.25f}, {123.5f, -7.25f}, {130.0f, 2.0f}};
    EXPECT_EQ(stack.mEntries, want);
}

TEST(ExplosionLocus, NoStackIsRefused) {
    ExplosionLocus locus;
    EXPECT_FALSE(locus.Evaluate<TRecordingStack>(nullptr, nullptr));
}

}  // namespace
