// Sliders: orientation, the value and its messages, the knob's place, dragging and clicks on
// the rail.
#include <gtest/gtest.h>

#include <cmath>

#include "WidgetSupport.h"

namespace uitest {
namespace {

// Builds sliders from script descriptions inside a probe window and checks them through the value,
// the knob's rectangle and the messages the probe logs. Most input goes in as mouse events placed
// relative to the slider's global rectangle, so it takes the manager's usual route. The log is
// shared by the whole test and is not cleared between steps, so message counts add up.
class SliderTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        Picture("knob.png", 20, 10, 0xE0E0E0FF);
        Picture("knobover.png", 20, 10, 0xFFFFFFFF);
        Picture("cap.png", 8, 10, 0x8080C0FF);
        Picture("rail.png", 8, 4, 0x404080FF);
        // The slider's messages go to its parent: a window that notes them.
        parent = new TProbeWindow(calls, "parent", 10, 10, 220, 100);
        parent->takesMessages = true;
        root->AddChild(parent, false);
        // Descriptions run from here on build their windows under the probe, which is where Make
        // looks for the slider.
        script->PushParent(parent);
    }
    TSlider* Make(const std::string& keys) {
        Run("Slider{ name = 's', " + keys + " }()");
        return WindowCast<TSlider>(parent->FindChild("s", 1));
    }
    TSlider* Horizontal() {
        return Make(
            "w = 200, h = 20, sliderimage = 'knob.png', sliderrollimage = 'knobover.png', railtop = 'cap.png', "
            "railmid = 'rail.png', railbot = 'cap.png'");
    }
    // The line holds the message type and the sender's name, so "9 s" is a type 9 message from the
    // slider named s.
    int Messages(const std::string& line) { return calls.Count("parent message " + line); }

    TCallLog calls;
    TProbeWindow* parent = nullptr;
};

TEST_F(SliderTest, TheDescriptionsShapeDecidesTheOrientation) {
    struct Case {
        const char* keys;
        bool horizontal;
    };
    // The longer side decides unless hslider is given, which wins over the shape both ways.
    const Case cases[] = {
        {"w = 200, h = 20", true},
        {"w = 20, h = 200", false},
        {"w = 200, h = 20, hslider = false", false},
        {"w = 20, h = 200, hslider = true", true},
    };
    for (const Case& c : cases) {
        TSlider* slider = Make(c.keys);
        EXPECT_EQ(slider->IsHorizontal(), c.horizontal) << c.keys;
        // The old slider has to go before the next one is made, as both are named s and Make finds
        // them by name.
        parent->RemoveChild(slider);
        delete slider;
    }
}

TEST_F(SliderTest, TheValueIsClampedPlacesTheKnobAndIsAnnounced) {
    TSlider* slider = Horizontal();
    EXPECT_EQ(slider->GetHeight(), 10);  // the thickness: the knob and the rail pictures
    // The second argument silences the message: false announces the change, while the silent call
    // after it leaves the count at 1.
    slider->SetValue(1.5f, false);
    EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f);
    EXPECT_EQ(Messages("9 s"), 1);
    slider->SetValue(0.3f, true);
    EXPECT_EQ(Messages("9 s"), 1);
    slider->SetValue(0.5f, true);
    EXPECT_EQ(slider->GetKnob()->GetRect().left, 90);  // 0.5 x (200 - 20)
    slider->SetValue(-2, true);
    EXPECT_EQ(slider->GetKnob()->GetRect().left, 0);
    // NaN fails every ordered comparison, so a plain range check could let it through; the value
    // must still read 0.
    slider->SetValue(std::nanf(""), true);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.0f);
}

TEST_F(SliderTest, DraggingTheKnobMovesTheValueAndReleasingSaysSo) {
    TSlider* slider = Horizontal();
    const TRect global = slider->GetGlobalRect();
    Send(kEventMouseDown, global.left + 5, global.top + 5);  // on the knob at 0
    ASSERT_TRUE(slider->IsDragging());
    // The knob's middle follows the pointer, wherever the knob was gripped: (100 - 10) / (200 -
    // 20) = 0.5.
    Send(kEventMouseMove, global.left + 100, global.top + 5);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
    // Beyond the end the value stays at 1, but every move is announced.
    Send(kEventMouseMove, global.left + 300, global.top + 5);
    // This point is also below the 10 pixel high slider, so the drag has to go on with the pointer
    // outside it.
    Send(kEventMouseMove, global.left + 400, global.top + 50);
    EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f);
    // One for each of the three moves; the press itself adds none.
    EXPECT_EQ(Messages("9 s"), 3);
    Send(kEventMouseUp, global.left + 400, global.top + 50);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(Messages("10 s"), 1);
    EXPECT_FALSE(manager->IsMouseListener(slider));
}

TEST_F(SliderTest, AClickOnTheRailSaysWhichSideAndLeavesTheKnob) {
    TSlider* slider = Horizontal();
    // Puts the knob at 90 to 110, so the clicks at 20 and 150 fall on the rail on either side of
    // it. The second click is never released, yet its message is counted, so the press is what
    // sends it.
    slider->SetValue(0.5f, true);
    const TRect global = slider->GetGlobalRect();
    Send(kEventMouseDown, global.left + 20, global.top + 5);
    Send(kEventMouseUp, global.left + 20, global.top + 5);
    Send(kEventMouseDown, global.left + 150, global.top + 5);
    EXPECT_EQ(Messages("11 s"), 1);
    EXPECT_EQ(Messages("12 s"), 1);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.5f);
    EXPECT_EQ(slider->GetKnob()->GetRect().left, 90);
}

TEST_F(SliderTest, TheKnobShowsItsRolloverPictureUnderThePointer) {
    TSlider* slider = Horizontal();
    const TRect global = slider->GetGlobalRect();
    // Taken before the pointer moves, as the picture that must come back once it leaves the knob.
    const auto normal = slider->GetKnob()->GetTexture();
    Send(kEventMouseMove, global.left + 5, global.top + 5);
    EXPECT_NE(slider->GetKnob()->GetTexture(), normal);
    // Listening is how the slider hears of moves that end outside it; it stops once the pointer
    // has left.
    EXPECT_TRUE(manager->IsMouseListener(slider));
    Send(kEventMouseMove, global.left + 100, global.top + 5);  // on the rail, off the knob
    EXPECT_EQ(slider->GetKnob()->GetTexture(), normal);
    Send(kEventMouseMove, global.left + 100, global.top + 60);  // off the slider
    EXPECT_FALSE(manager->IsMouseListener(slider));
}

TEST_F(SliderTest, ASliderWithoutLengthNeverDividesByIt) {
    TSlider* slider = Make("w = 0, h = 0, hslider = true, sliderimage = 'knob.png'");
    // Forces the length to 0 whatever size the build gave, and keeps the thickness.
    slider->SetSize(0, slider->GetHeight());
    const TRect global = slider->GetGlobalRect();
    // The handlers are called directly because a slider of no width has no area for a sent click
    // to hit.
    slider->OnMouseDown(TPoint{0, 0});
    ASSERT_TRUE(slider->IsDragging());
    slider->OnMouseMove(TPoint{5, 0});
    EXPECT_FALSE(std::isnan(slider->GetValue()));
    EXPECT_EQ(Messages("9 s"), 0);
    (void)global;
}

}  // namespace
}  // namespace uitest
