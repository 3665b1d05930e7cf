// What the widgets look like, drawn by the window manager on the memory display: each golden
// image holds one kind of widget in its states, side by side.
#include <gtest/gtest.h>

#include "WidgetSupport.h"

namespace uitest {
namespace {

// A rounded panel with a light rim: the face of a button in one colour.
uint32_t Panel(int x, int y, int width, int height, uint32_t face) {
    // Distances to the nearest side and the nearest top or bottom edge, both 0 in a corner. A sum
    // below 2 cuts three pixels from each corner: the corner itself and its two direct neighbours.
    // The first rim pixel in the top row is therefore x = 2.
    const int dx = std::min(x, width - 1 - x), dy = std::min(y, height - 1 - y);
    if (dx + dy < 2) return 0;  // the cut corners are transparent
    // Colours are written as red, green, blue, alpha, with alpha in the lowest byte.
    if (dx == 0 || dy == 0) return 0xF0F0F0FF;
    return face;
}

// An arrow pointing right and up over a gradient: any flip or turn shows.
uint32_t Arrow(int x, int y) {
    const bool shaft = y >= 10 && y <= 13 && x >= 4 && x <= 20;
    // The head starts 16 pixels tall at x = 20, rows 4 to 19, and loses one row above and below
    // per column until rows 11 and 12 remain at x = 27.
    const bool head = x >= 20 && x <= 27 && y >= 4 + (x - 20) && y <= 19 - (x - 20);
    // Shaft and head are both symmetrical about the middle row, so this block at the upper left is
    // what makes a vertical flip show in the shape.
    const bool flag = x >= 4 && x <= 7 && y >= 2 && y <= 10;
    if (shaft || head || flag) return 0xFFFFFFFF;
    // Red grows with x and green with y. In a 32 x 24 image they peak at 226 and 175, so neither
    // spills into the neighbouring byte.
    return (uint32_t(40 + x * 6) << 24) | (uint32_t(60 + y * 5) << 16) | (0x90u << 8) | 0xFF;
}

class WidgetGoldenTest : public WidgetTest {
protected:
    // Draws the frame at the moment of the call, so all windows and states must be set up before
    // it.
    void Expect(const char* name) { ExpectGoldenImage(name, Frame(), kWidth, kHeight); }
};

TEST_F(WidgetGoldenTest, TextWindows) {
    Run("Text{ x = 4, y = 4, w = 112, h = 40, font = { '__DEFAULT', 14, { 1, 1, 1, 1 } },"
        "  label = \"Plain <b>bold</b> <i>italic</i> <font color='ff8040'>orange</font>\" }()"
        "Text{ x = 124, y = 4, w = 112, h = 18, flags = 1, font = { '__DEFAULT', 13, { 1, 1, 0.4, 1 } },"
        "  label = 'centred' }()"
        "Text{ x = 124, y = 24, w = 112, h = 18, flags = 2, font = { '__DEFAULT', 13, { 0.4, 1, 1, 1 } },"
        "  label = 'right' }()"
        "Text{ x = 4, y = 50, w = 112, h = 66, font = { '__DEFAULT', 12, { 0.9, 0.9, 0.9, 1 } },"
        "  label = 'A paragraph too long for one line wraps at the blanks between its words.' }()"
        "Text{ name = 'scrolled', x = 124, y = 50, w = 112, h = 40, font = { '__DEFAULT', 12, { 1, 0.7, 0.9, 1 } },"
        "  label = 'line one<br>line two<br>line three<br>line four<br>line five' }()");
    // Five lines do not fit into a height of 40; fraction 1 shows the end of the text and how the
    // top line is cut.
    Named<TText>("scrolled")->SetScrollFraction(1);
    Expect("text_windows");
}

TEST_F(WidgetGoldenTest, TextEntries) {
    auto* dialog = new TModalWindow;
    manager->PushModal(dialog);
    Run("TextEdit{ name = 'typed', x = 4, y = 6, w = 232, h = 22, font = { '__DEFAULT', 14, { 1, 1, 1, 1 } } }()"
        "TextEdit{ name = 'secret', x = 4, y = 36, w = 232, h = 22, password = true,"
        "  font = { '__DEFAULT', 14, { 1, 1, 0.5, 1 } } }()"
        "TextEdit{ name = 'long', x = 4, y = 66, w = 120, h = 22, length = 60,"
        "  font = { '__DEFAULT', 14, { 0.6, 1, 0.6, 1 } } }()");
    auto* typed = Named<TTextEdit>("typed");
    // The caret belongs to the focused entry, so focus is set before typing.
    manager->SetFocusWindow(typed);
    // Typed through the character handler, one at a time. The angle brackets have to appear as
    // typed and not be taken for markup.
    for (char c : std::string("Player <1>")) typed->OnChar(static_cast<uint8_t>(c));
    typed->OnKeyDown(0x25, 0);  // the caret before the last character
    Named<TTextEdit>("secret")->SetText("hidden");
    // These 31 characters stay within the length of 60, so it is the box, 120 pixels wide, that
    // runs out of room.
    Named<TTextEdit>("long")->SetText("a name far too long for its box");
    // The caret shows in the second half of its blink.
    time.Advance(500);
    // Moving the clock draws nothing by itself; the idle event gives the window system a chance to
    // notice the new time.
    Send(kEventIdle);
    Expect("text_entries");
}

TEST_F(WidgetGoldenTest, ButtonStates) {
    // The images differ only in face colour, so the golden image tells which one each state
    // picked. They are painted before any button names them.
    Painted("up.png", 48, 24, [](int x, int y) { return Panel(x, y, 48, 24, 0x3070D0FF); });
    Painted("down.png", 48, 24, [](int x, int y) { return Panel(x, y, 48, 24, 0x183870FF); });
    Painted("over.png", 48, 24, [](int x, int y) { return Panel(x, y, 48, 24, 0x60A0FFFF); });
    Painted("off.png", 48, 24, [](int x, int y) { return Panel(x, y, 48, 24, 0x505868FF); });
    Painted("on.png", 48, 24, [](int x, int y) { return Panel(x, y, 48, 24, 0x30A048FF); });
    Painted("offover.png", 48, 24, [](int x, int y) { return Panel(x, y, 48, 24, 0x7884A0FF); });
    Painted("onover.png", 48, 24, [](int x, int y) { return Panel(x, y, 48, 24, 0x50D070FF); });
    auto* dialog = new TModalWindow;
    manager->PushModal(dialog);
    // Builds a button with its own name as the label and returns it, so that the caller can put it
    // into a state. The name therefore has to be unique, since the button is looked up by it.
    auto button = [this](const char* name, int x, int y, const char* type, const char* graphics) {
        Run(std::string("Button{ name = '") + name + "', x = " + std::to_string(x) + ", y = " + std::to_string(y) +
            ", type = " + type + ", graphics = " + graphics + ", Text{ name = 'label', label = '" + name +
            "', w = 48, h = 24, flags = 5, font = { '__DEFAULT', 11, { 1, 1, 1, 1 } } } }()");
        return Named<TButton>(name);
    };
    // The position in the list decides the use: up, down and rollover for a push button; off, on,
    // off with rollover and on with rollover for a toggle.
    const char* push = "{ 'up.png', 'down.png', 'over.png' }";
    const char* toggle = "{ 'off.png', 'on.png', 'offover.png', 'onover.png' }";
    button("up", 6, 8, "kPush", push);
    button("pressed", 62, 8, "kPush", push)->SetState(TButton::kPressed);
    button("over", 118, 8, "kPush", push)->SetState(TButton::kRollover);
    button("hidden", 174, 8, "kPush", push);
    Run("EnableWindow('hidden', false)");  // a disabled button is not drawn
    button("off", 6, 48, "kToggle", toggle);
    button("on", 62, 48, "kToggle", toggle)->SetToggleState(true);
    button("off over", 118, 48, "kToggle", toggle)->SetState(TButton::kRollover);
    TButton* onOver = button("on over", 174, 48, "kToggle", toggle);
    // Two separate settings combine here: the toggle state and the rollover together call for the
    // fourth image.
    onOver->SetToggleState(true);
    onOver->SetState(TButton::kRollover);
    Expect("button_states");
}

TEST_F(WidgetGoldenTest, ImagesScaledFlippedAndTurned) {
    Painted("arrow.png", 32, 24, &Arrow);
    // The places leave room for each result: 32 x 24 scaled by 2.5 is 80 x 60 and ends at x = 236,
    // while scaled by 0.5 it is 16 x 12 and ends at x = 20, short of the next window. The last
    // image was never painted, so that window shows how a missing file is handled at a given size.
    Run("Bitmap{ x = 4, y = 4, image = 'arrow.png' }()"
        "Bitmap{ x = 44, y = 4, image = 'arrow.png', hflip = true }()"
        "Bitmap{ x = 84, y = 4, image = 'arrow.png', vflip = true }()"
        "Bitmap{ x = 124, y = 4, image = 'arrow.png', rotate = true }()"
        "Bitmap{ x = 156, y = 4, image = 'arrow.png', scale = 2.5 }()"
        "Bitmap{ x = 4, y = 40, image = 'arrow.png', scale = 0.5 }()"
        "Bitmap{ x = 24, y = 40, image = 'missing.png', w = 30, h = 30 }()");
    Expect("images");
}

TEST_F(WidgetGoldenTest, SlidersAtTheirEndsAndMiddle) {
    Painted("knob.png", 12, 16, [](int x, int y) { return Panel(x, y, 12, 16, 0xE8C040FF); });
    // The caps of a rail drawn upright: rounded at their outer ends, light at the sides.
    auto cap = [](int x, int y, bool top) {
        // Counts rows from the outer end, so one formula serves both caps: row 0 is the end of the
        // top cap and row 5 that of the bottom cap.
        const int end = top ? y : 5 - y;
        // The outermost row loses two pixels on each side and the next row one, which rounds the
        // end.
        if (end < 2 && (x < 2 - end || x > 7 + end)) return 0u;
        return x == 0 || x == 9 || end == 0 ? 0x8090C0FFu : 0x506090FFu;
    };
    Painted("captop.png", 10, 6, [&](int x, int y) { return cap(x, y, true); });
    Painted("capbottom.png", 10, 6, [&](int x, int y) { return cap(x, y, false); });
    // The middle piece has light sides but no light end, so it joins the caps without a seam
    // across the rail.
    Painted("rail.png", 10, 4, [](int x, int) { return x == 0 || x == 9 ? 0x8090C0FFu : 0x304060FFu; });
    const char* rail =
        "railtop = 'captop.png', railmid = 'rail.png', railbot = 'capbottom.png', sliderimage = 'knob.png'";
    // Rows 24 apart, at 6, 30 and 54, leave 8 pixels between sliders 16 high.
    int y = 6;
    for (const char* name : {"zero", "middle", "full"}) {
        Run(std::string("Slider{ name = '") + name + "', x = 8, y = " + std::to_string(y) + ", w = 180, h = 16, " +
            rail + " }()");
        y += 24;
    }
    // The same images serve a slider taller than wide, so the picture covers both directions of
    // the rail.
    Run(std::string("Slider{ name = 'upright', x = 210, y = 6, w = 16, h = 100, ") + rail + " }()");
    // 'zero' is left at its starting value. The upright slider gets a quarter and not a half,
    // because a knob in the middle would look the same if the direction were reversed.
    Named<TSlider>("middle")->SetValue(0.5f, true);
    Named<TSlider>("full")->SetValue(1, true);
    Named<TSlider>("upright")->SetValue(0.25f, true);
    Expect("sliders");
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// The rectangle runs from x = 90 to 140 but the root window ends at 100, so only its first 10
// columns may be filled.
TEST_F(WidgetTest, FillRectFromAScriptIsCutToTheRootWindow) {
    root->SetSize(100, 100);
    Run("FillRect({ 90, 10, 140, 20 }, { 1, 0, 0, 1 })");
    const std::vector<uint32_t> back = ReadBack();
    // Pixels lie row after row, kWidth to a row, so (95, 15) is at 15 * kWidth + 95. The mask
    // drops the top byte and leaves only the colour to compare.
    auto at = [&](int x, int y) { return back[static_cast<size_t>(y) * kWidth + x] & 0xFFFFFFu; };
    EXPECT_EQ(at(95, 15), 0xFF0000u);
    EXPECT_EQ(at(100, 15), 0u);  // beyond the root window
    // Inside the root window but below the rectangle's bottom at 20, which shows that the fill
    // keeps to its own height too.
    EXPECT_EQ(at(95, 25), 0u);
}

}  // namespace
}  // namespace uitest
