/*
 * Checks how TAnimationData selects a current frame and turns it into a drawing plan, using frames
 * built in memory without Load. TwoFrames supplies the data, SetCurrentFrame selects the frame,
 * and PlanFrameDraw fills in the sheet rectangle, the pivot and, if the picture has a transform, a
 * matrix. It returns false when there is nothing to draw. The last test uses extreme numbers to
 * check that the arithmetic stays within int.
 */
#include <gtest/gtest.h>

#include "graphics/TAnimationData.h"

namespace {

// One 32 x 32 frame at sheet position (32, 0) with registration point (8, 32), and one frame
// of no width.
TAnimationData TwoFrames() {
    TAnimationData data(TString("x"));
    TAnimationFrame frame;
    frame.mX = 32;
    frame.mW = 32;
    frame.mH = 32;
    frame.mRegX = 8;
    frame.mRegY = 32;
    // The two scales differ so that swapped axes would show up in a transformed point.
    frame.mTransform[0] = 2;
    frame.mTransform[3] = 3;
    frame.mTransform[4] = 100;  // carried, never part of the matrix
    data.mFrames.push_back(frame);
    TAnimationFrame empty;
    empty.mH = 10;
    data.mFrames.push_back(empty);
    return data;
}

TEST(AnimationFrame, SettingTheCurrentFrameAcceptsMinusOneToCountMinusOne) {
    TAnimationData data = TwoFrames();
    // The cases share one object and depend on their order: a refused number leaves the previous
    // frame current, so 2 and -2 still give 1, and 5 still gives 0. Setting -1 is accepted and
    // means no frame, with width 0.
    struct Case {
        int set, current, width;
    } cases[] = {{1, 1, 0}, {2, 1, 0}, {-2, 1, 0}, {-1, -1, 0}, {0, 0, 32}, {5, 0, 32}};
    for (const Case& c : cases) {
        data.SetCurrentFrame(c.set);
        EXPECT_EQ(data.GetCurrentFrame(), c.current) << c.set;
        EXPECT_EQ(data.GetWidth(), c.width) << c.set;
    }
}

TEST(AnimationFrame, DrawPlanPlacesTheRegistrationPointOnThePosition) {
    // No frame is selected here, so the plans also show that a new object starts at frame 0.
    TAnimationData data = TwoFrames();
    TRect part(0, 0, 16, 16);
    TRect overhanging(16, 16, 64, 64);
    // Mirroring moves the pivot to size minus registration point: 32 - 8 = 24 across and 32 - 32 =
    // 0 down, with the sheet rectangle unchanged. A source is shifted by the frame's position and
    // then cut: (16, 16, 64, 64) becomes (48, 16, 96, 64) and ends as (48, 16, 64, 32).
    struct Case {
        const char* what;
        bool hasPivot, mirrorX, mirrorY;
        const TRect* source;
        bool setPivot;
        TVec2 pivot;
        TRect expected;
    } cases[] = {
        {"plain", false, false, false, nullptr, true, TVec2(8, 32), TRect(32, 0, 64, 32)},
        {"mirrored across", false, true, false, nullptr, true, TVec2(24, 32), TRect(32, 0, 64, 32)},
        {"mirrored both ways", false, true, true, nullptr, true, TVec2(24, 0), TRect(32, 0, 64, 32)},
        {"caller's pivot kept", true, true, false, nullptr, false, TVec2(0, 0), TRect(32, 0, 64, 32)},
        {"source relative to the frame", false, false, false, &part, true, TVec2(8, 32), TRect(32, 0, 48, 16)},
        {"source clipped to the frame", false, false, false, &overhanging, true, TVec2(8, 32), TRect(48, 16, 64, 32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFrameDraw plan;
        ASSERT_TRUE(data.PlanFrameDraw(c.hasPivot, c.mirrorX, c.mirrorY, c.source, &plan));
        EXPECT_EQ(plan.setPivot, c.setPivot);
        if (c.setPivot) {
            EXPECT_FLOAT_EQ(plan.pivot.x, c.pivot.x);
            EXPECT_FLOAT_EQ(plan.pivot.y, c.pivot.y);
        }
        EXPECT_EQ(plan.source.left, c.expected.left);
        EXPECT_EQ(plan.source.top, c.expected.top);
        EXPECT_EQ(plan.source.right, c.expected.right);
        EXPECT_EQ(plan.source.bottom, c.expected.bottom);
        EXPECT_FALSE(plan.transform);  // the picture has no transform
    }
}

TEST(AnimationFrame, FrameTransformsApplyOnlyWhenThePictureHasOne) {
    TAnimationData data = TwoFrames();
    data.mImageXform[0] = 1;
    TFrameDraw plan;
    ASSERT_TRUE(data.PlanFrameDraw(false, false, false, nullptr, &plan));
    ASSERT_TRUE(plan.transform);
    // The point (1, 1) must land on (2, 3); an offset from mTransform[4] would give 102 for x.
    TVec2 p = plan.frameMatrix.TransformPoint(TVec2(1, 1));
    EXPECT_FLOAT_EQ(p.x, 2);
    EXPECT_FLOAT_EQ(p.y, 3);
}

TEST(AnimationFrame, NothingIsDrawnWithoutAFrameOrForAFrameOfNoWidth) {
    TAnimationData data = TwoFrames();
    TFrameDraw plan;
    data.SetCurrentFrame(1);
    EXPECT_FALSE(data.PlanFrameDraw(false, false, false, nullptr, &plan));
    data.SetCurrentFrame(-1);
    EXPECT_FALSE(data.PlanFrameDraw(false, false, false, nullptr, &plan));
    TAnimationData none(TString("none"));
    EXPECT_FALSE(none.PlanFrameDraw(false, false, false, nullptr, &plan));
    EXPECT_EQ(none.GetWidth(), 0);
    EXPECT_EQ(none.GetHeight(), 0);
}

TEST(AnimationFrame, HugeFrameNumbersFromAFileStayInsideInt) {
    TAnimationData data(TString("x"));
    TAnimationFrame frame;
    frame.mX = INT32_MAX;
    frame.mW = INT32_MAX;
    frame.mH = 1;
    frame.mRegX = INT32_MIN;
    data.mFrames.push_back(frame);
    // Plain addition of mX and this left edge would overflow, and so would the mirrored pivot
    // INT32_MAX - INT32_MIN. Both are expected to stop at INT32_MAX.
    TRect source(INT32_MAX, 0, INT32_MAX, 1);
    TFrameDraw plan;
    ASSERT_TRUE(data.PlanFrameDraw(false, true, false, &source, &plan));
    EXPECT_EQ(plan.source.right, INT32_MAX);
    EXPECT_FLOAT_EQ(plan.pivot.x, static_cast<float>(INT32_MAX));
}

}  // namespace
