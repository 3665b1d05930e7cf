// Where descriptions put windows: the codes relative to the parent's centre and far edge,
// alignment, and the rule that a second placement only completes what the first left open.
#include <gtest/gtest.h>

#include "StyleSupport.h"
#include "UiTestSupport.h"
#include "ui/Placement.h"

namespace uitest {
namespace {

// Checks how position and size codes turn into a rectangle, first as plain data and then on live
// windows. The table test builds each input with small helpers, runs it through ResolvePlacement
// and compares all four numbers of the result, or only the refusal. The fixture tests then send
// descriptions through ApplyPosition, Init and PostChildrenInit on a window that already hangs
// under the root. There the order of calls matters, because what is already placed stays and a
// centred window needs its size first.
struct TPlacementCase {
    const char* what;
    TPlacementInput in;
    bool resolved;
    // Compared only when resolved is true, so refused cases leave it as {}.
    TPlacement out;
};

// The vertical half is fixed at y 5, height 10, free of codes, so a difference in the result comes
// from the horizontal arguments. The 640 x 480 parent puts the centre at 320, 240.
TPlacementInput Horizontal(int x, int width, int align = 0) {
    TPlacementInput in;
    in.x = x;
    in.width = width;
    in.y = 5;
    in.height = 10;
    in.align = align;
    in.hasParent = true;
    in.parentWidth = 640;
    in.parentHeight = 480;
    return in;
}

TPlacementInput Vertical(int y, int height, int align = 0) {
    // Starts from x 5, width 10, which need no parent, then replaces the vertical half and the
    // alignment.
    TPlacementInput in = Horizontal(5, 10);
    in.y = y;
    in.height = height;
    in.align = align;
    return in;
}

TPlacementInput Orphan(TPlacementInput in) {
    in.hasParent = false;
    in.parentWidth = in.parentHeight = 0;
    return in;
}

TPlacementInput ParentOfWidth(TPlacementInput in, int width) {
    in.parentWidth = width;
    return in;
}

// A centre code with a far-edge size spreads the window evenly about the named point until it
// meets the nearer edge: 80020 names 340, which is 300 short of the right edge, so the window runs
// from 40 to 640.
TEST(Placement, CodesAgainstTheParentsExtent) {
    // Codes from 40001 to 106666 are offsets from the centre less half the size: 80010 with width
    // 100 gives 320 + 10 - 50 = 280. From 106667 on they are offsets from the far edge with no
    // size taken off: 159990 gives 640 - 10 = 630.
    const TPlacementCase cases[] = {
        {"plain", Horizontal(30, 100), true, {30, 5, 100, 10}},
        {"largest plain position", Horizontal(40000, 100), true, {40000, 5, 100, 10}},
        {"centred", Horizontal(80000, 100), true, {270, 5, 100, 10}},
        {"right of the centre", Horizontal(80010, 100), true, {280, 5, 100, 10}},
        {"first position counted from the centre", Horizontal(40001, 100), true, {-39729, 5, 100, 10}},
        {"last position counted from the centre", Horizontal(106666, 100), true, {26936, 5, 100, 10}},
        {"first position counted from the far edge", Horizontal(106667, 100), true, {-52693, 5, 100, 10}},
        {"from the far edge, overhanging", Horizontal(159990, 100), true, {630, 5, 100, 10}},
        {"back from the far edge", Horizontal(-100, 100), true, {540, 5, 100, 10}},
        {"reaching the far edge", Horizontal(10, 160000), true, {10, 5, 630, 10}},
        {"reaching short of the far edge", Horizontal(10, 159990), true, {10, 5, 620, 10}},
        {"spread over the whole parent", Horizontal(80000, 160000), true, {0, 5, 640, 10}},
        {"spread about a point right of the centre", Horizontal(80020, 160000), true, {40, 5, 600, 10}},
        {"spread about a point left of the centre", Horizontal(79980, 160000), true, {0, 5, 600, 10}},
        {"spread with a far-edge size", Horizontal(80020, -160000), true, {40, 5, 600, 10}},
        {"position names the far edge", Horizontal(300, -100), true, {200, 5, 100, 10}},
        {"centre-aligned before the codes", Horizontal(320, 100, kAlignCentreX), true, {270, 5, 100, 10}},
        {"right-aligned", Horizontal(320, 100, kAlignRight), true, {220, 5, 100, 10}},
        {"centre wins over right", Horizontal(320, 100, kAlignCentreX | kAlignRight), true, {270, 5, 100, 10}},
        {"alignment needs a size", Horizontal(320, 0, kAlignCentreX), true, {320, 5, 0, 10}},
        {"vertically centred", Vertical(80000, 100), true, {5, 190, 10, 100}},
        {"vertically centre-aligned", Vertical(240, 100, kAlignCentreY), true, {5, 190, 10, 100}},
        {"bottom-aligned", Vertical(240, 100, kAlignBottom), true, {5, 140, 10, 100}},
        {"up from the bottom", Vertical(-20, 10), true, {5, 460, 10, 10}},
        {"without a parent codes stay", Orphan(Horizontal(80000, 100)), true, {80000, 5, 100, 10}},
        {"without a parent alignment still applies",
         Orphan(Horizontal(320, 100, kAlignCentreX)),
         true,
         {270, 5, 100, 10}},
        {"a code against a parent of width 0 waits", ParentOfWidth(Horizontal(80000, 100), 0), false, {}},
        {"a plain placement in a parent of width 0", ParentOfWidth(Horizontal(30, 100), 0), true, {30, 5, 100, 10}},
        {"a relative position needs a size", Horizontal(80000, 0), false, {}},
        {"a position back from the edge needs a size", Horizontal(-10, 0), false, {}},
        {"huge codes clamp instead of overflowing",
         Horizontal(2147483647, 2147483647),
         true,
         {2147483647, 5, -2147324287, 10}},
    };
    for (const TPlacementCase& c : cases) {
        TPlacement out;
        // A wrong answer here ends the whole test, since the numbers below would mean nothing; a
        // wrong number only fails its own line and the remaining cases still run.
        ASSERT_EQ(ResolvePlacement(c.in, out), c.resolved) << c.what;
        if (!c.resolved) continue;
        EXPECT_EQ(out.x, c.out.x) << c.what;
        EXPECT_EQ(out.y, c.out.y) << c.what;
        EXPECT_EQ(out.width, c.out.width) << c.what;
        EXPECT_EQ(out.height, c.out.height) << c.what;
    }
}

class PlacementTest : public UiTest {
protected:
    // A fixture member, so its Lua state outlives the style holders made inside a test body.
    TStyleScript styles;
};

TEST_F(PlacementTest, DescriptionsPlaceOnlyWhatIsStillOpen) {
    auto* window = new TWindow;
    root->AddChild(window, false);
    // The left edge is now taken, while a top of 0 still counts as open and is filled with 40
    // below.
    window->SetPosition(12, 0);
    window->ApplyPosition(*styles.Style("{ x = 300, y = 40, w = 100, h = 20 }"));
    EXPECT_EQ(window->GetRect().left, 12);  // an existing position stays
    EXPECT_EQ(window->GetRect().top, 40);
    EXPECT_EQ(window->GetWidth(), 100);
    // Nothing is open by now, so none of these values may get through.
    window->ApplyPosition(*styles.Style("{ x = 1, y = 1, w = 7, h = 7 }"));
    EXPECT_EQ(window->GetRect().left, 12);
    EXPECT_EQ(window->GetRect().top, 40);
    EXPECT_EQ(window->GetWidth(), 100);
    EXPECT_EQ(window->GetHeight(), 20);
}

TEST_F(PlacementTest, ACentredWindowSizedByItsChildrenIsPlacedAfterThem) {
    auto* window = new TWindow;
    root->AddChild(window, false);
    // Held in a variable because Init and PostChildrenInit both read the same style; a temporary
    // would be gone after the first call.
    auto style = styles.Style("{ x = 80000, y = 80000, fit = true }");
    window->Init(*style);
    EXPECT_EQ(window->GetRect().left, 0);  // no size yet: nothing to centre
    EXPECT_EQ(window->GetWidth(), 0);
    auto* child = new TWindow;
    child->SetSize(100, 50);
    window->AddChild(child, false);
    // Must follow AddChild: the fit takes 100 x 50 from the child, and only then can the centre
    // codes resolve, to 320 - 50 = 270 and 240 - 25 = 215.
    window->PostChildrenInit(*style);
    EXPECT_EQ(window->GetRect().left, 270);
    EXPECT_EQ(window->GetRect().top, 215);
    EXPECT_EQ(window->GetWidth(), 100);
    EXPECT_EQ(window->GetHeight(), 50);
}

}  // namespace
}  // namespace uitest
