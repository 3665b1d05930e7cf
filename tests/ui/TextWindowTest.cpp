// Text windows: labels and their translation, the font table, windows without a size, link
// clicks and hovering, redraws and scrolling.
#include <gtest/gtest.h>

#include "WidgetSupport.h"
#include "text/TTextLayout.h"

namespace uitest {
namespace {

using TextWindowTest = WidgetTest;

// With translation on, a label is looked up as a key in the host's string table. A leading '#' is
// stripped and the rest shown literally, a numeric label such as 12.5 or 007 passes through, and
// an unknown key shows the host's "#####". With translation off nothing is interpreted, so even
// the '#' stays visible.
TEST_F(TextWindowTest, LabelsAreStringTableKeysUnlessMarkedOrSwitchedOff) {
    host.strings["greeting"] = "Hello there";
    struct Case {
        const char* label;
        bool translate;
        const char* shown;
    };
    const Case cases[] = {
        {"greeting", true, "Hello there"},
        {"#greeting", true, "greeting"},
        {"12.5", true, "12.5"},
        {"007", true, "007"},
        {"missing", true, "#####"},
        {"", true, ""},
        {"greeting", false, "greeting"},
        {"#greeting", false, "#greeting"},
    };
    int n = 0;
    for (const Case& c : cases) {
        manager->SetTranslateLabels(c.translate);
        // Each case gets a window name of its own, t0 to t7, because the earlier windows stay in
        // the tree and GetLabel finds its window by name.
        const std::string name = "t" + std::to_string(n++);
        Run("Text{ name = '" + name + "', label = '" + c.label + "', w = 100, h = 20 }()");
        EXPECT_EQ(Eval("GetLabel('" + name + "')"), c.shown) << c.label << " " << c.translate;
    }
}

// Leaving out w and h gives a window with no layout. It must still survive every call: the label
// reads as empty, mouse handlers decline, and SetText is dropped instead of being kept for later.
TEST_F(TextWindowTest, ATextWindowWithoutASizeSaysSoAndStaysInert) {
    Run("Text{ name = 'sizeless', label = '#words' }()");
    TText* text = Named<TText>("sizeless");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(mLog.Has("ERROR: Attempting to create text window of size(0,0): named 'sizeless', label '#words'"));
    EXPECT_EQ(text->GetLayout(), nullptr);
    EXPECT_EQ(Eval("GetLabel('sizeless')"), "");
    EXPECT_FALSE(text->OnMouseDown(TPoint{0, 0}));
    EXPECT_FALSE(text->OnMouseMove(TPoint{0, 0}));
    text->SetText("ignored");
    EXPECT_STREQ(text->GetText().CStr(), "");
}

TEST_F(TextWindowTest, AFontOfSizeZeroIsTwelveAndKeepsTheDefaultColour) {
    Run("Text{ name = 'zero', label = '#Ag', w = 100, h = 30, font = { '__DEFAULT', 0 } }()"
        "Text{ name = 'twelve', label = '#Ag', w = 100, h = 30, font = { '__DEFAULT', 12 } }()"
        "Text{ name = 'plain', label = '#Ag', w = 100, h = 30 }()");
    const TTextLayout* zero = Named<TText>("zero")->GetLayout();
    const TTextLayout* twelve = Named<TText>("twelve")->GetLayout();
    const TTextLayout* plain = Named<TText>("plain")->GetLayout();
    // The layouts are dereferenced next, so a null one has to end the test here.
    ASSERT_TRUE(zero && twelve && plain);
    EXPECT_EQ(zero->GetLine(0).height, twelve->GetLine(0).height);
    EXPECT_LT(zero->GetLine(0).height, plain->GetLine(0).height);  // the default is 16
    // The default colour is green: the frame shows green text and nothing else.
    for (const char* name : {"twelve", "plain"}) {
        // Only 'zero' may remain when the frame is drawn, otherwise the green could come from the
        // other two windows. Once removed from the root they belong to the test, which deletes
        // them.
        TText* other = Named<TText>(name);
        root->RemoveChild(other);
        delete other;
    }
    const std::vector<uint32_t> frame = Frame();
    int green = 0, other = 0;
    for (uint32_t p : frame) {
        // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7. Pure green above 40
        // counts as text; fainter green counts in neither total, while any red or blue at all
        // counts as a foreign colour.
        const uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        if (g > 40 && r == 0 && b == 0) ++green;
        if (r || b) ++other;
    }
    EXPECT_GT(green, 20);
    EXPECT_EQ(other, 0);
}

// Puts a text with three links in a modal dialog, next to a button and a plain text that two of
// the links name. The third link names no window, so the tests cover a usable target and both
// kinds of bad one.
class TextLinkTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        manager->PushModal(dialog = new TModalWindow);
        Run("Button{ name = 'ok', w = 10, h = 10, x = 200 }()"
            "Text{ name = 'caption', label = '#x', w = 10, h = 10, x = 220 }()"
            "Text{ name = 'links', w = 230, h = 30, label = \"#<a id='ok'>Yes</a> <a id='caption'>Caption</a> "
            "<a id='nobody'>Nobody</a>\" }()");
        links = Named<TText>("links");
        ASSERT_NE(links, nullptr);
        // Where each link lies on the first line.
        const TTextLayout* layout = links->GetLayout();
        // Probes the line pixel by pixel at y = 8 and keeps the first hit of each id, moved 2
        // pixels inward so that clicks don't land on the link's edge. A link first found at x = 40
        // is stored as 42.
        for (int x = 0; x < 230; ++x) {
            const std::string id = layout->GetLinkAt(TVec2(float(x), 8), 0).CStr();
            if (!id.empty() && !at.count(id)) at[id] = x + 2;
        }
        // Fewer than three ids would mean a link was not laid out on this line, and at[] would
        // then quietly supply 0 as its position.
        ASSERT_EQ(at.size(), 3u);
    }
    // Press and release are given separately so that a test can drag from one link to another.
    // Both ids must be keys of the map.
    void Click(const std::string& down, const std::string& up) {
        Send(kEventMouseDown, at[down], 8);
        Send(kEventMouseUp, at[up], 8);
    }
    TModalWindow* dialog = nullptr;
    TText* links = nullptr;
    std::map<std::string, int> at;
};

TEST_F(TextLinkTest, ClickingALinkPressesTheButtonItNames) {
    Click("ok", "ok");
    // One press and release on the same link yields exactly one message, written as its type and
    // then its name.
    EXPECT_EQ(Delivered(), std::vector<std::string>{"3 ok"});
}

// A link fires only if the press and the release hit the same one. No "Command window" error may
// appear either, as 'caption' would cause one if the release alone counted.
TEST_F(TextLinkTest, PressingOneLinkAndReleasingOnAnotherPressesNothing) {
    Click("ok", "caption");
    EXPECT_TRUE(Delivered().empty());
    EXPECT_FALSE(mLog.Has("Command window"));
}

// The two failures are told apart: 'caption' exists but is no button, while 'nobody' matches no
// window at all.
TEST_F(TextLinkTest, LinksToOtherWindowsAreLogged) {
    Click("caption", "caption");
    Click("nobody", "nobody");
    EXPECT_TRUE(mLog.Has("ERROR: Command window caption not a derived class of TButton"));
    EXPECT_TRUE(mLog.Has("ERROR: Command window nobody not found"));
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(TextLinkTest, TheLinkUnderThePointerIsTrackedUntilThePointerLeaves) {
    Send(kEventMouseMove, at["ok"], 8);
    // Listening to the mouse is what lets the window learn that the pointer has left, so that it
    // can clear the hovered link.
    EXPECT_TRUE(manager->IsMouseListener(links));
    EXPECT_STREQ(links->GetLayout()->GetHoveredLink().CStr(), "ok");
    Send(kEventMouseMove, 5, 100);  // outside the window: it leaves
    EXPECT_FALSE(manager->IsMouseListener(links));
    EXPECT_STREQ(links->GetLayout()->GetHoveredLink().CStr(), "");
}

TEST_F(TextWindowTest, ANewTextRedrawsOnlyWhenItDiffers) {
    Run("Text{ name = 'label', w = 100, h = 20 }()");
    TText* text = Named<TText>("label");
    // Drawing a frame clears the redraw request left by creating the window. Without that, the
    // checks below would prove nothing.
    Frame();
    ASSERT_FALSE(manager->IsRedrawNeeded());
    text->SetText("first");
    EXPECT_TRUE(manager->IsRedrawNeeded());
    Frame();
    text->SetText("first");
    EXPECT_FALSE(manager->IsRedrawNeeded());
    Run("SetLabel('label', 'second')");
    EXPECT_STREQ(text->GetText().CStr(), "second");
    EXPECT_TRUE(manager->IsRedrawNeeded());
}

TEST_F(TextWindowTest, TheScrollFractionPicksTheFirstShownLine) {
    Run("Text{ name = 'credits', w = 100, h = 40, label = '#one<br>two<br>three<br>four<br>five<br>six' }()");
    TText* text = Named<TText>("credits");
    TTextLayout* layout = text->GetLayout();
    const int maxLine = layout->GetMaxScrollLine(1, 0);
    ASSERT_GT(maxLine, 0);
    text->SetScrollFraction(1);
    EXPECT_FLOAT_EQ(layout->mFirstShownLine, maxLine + 0.5f);
    text->SetScrollFraction(0.5f);
    EXPECT_FLOAT_EQ(layout->mFirstShownLine, (maxLine + 0.5f) / 2);
    Frame();
    // Setting the fraction it already has must not ask for another redraw.
    text->SetScrollFraction(0.5f);
    EXPECT_FALSE(manager->IsRedrawNeeded());
}

TEST_F(TextWindowTest, TextsFromPlayersAreShownAsTheyAre) {
    // A backslash goes before each '<' and each backslash; '>' is left alone.
    EXPECT_STREQ(EscapeMarkup("a<b>\\c").CStr(), "a\\<b>\\\\c");
    EXPECT_STREQ(EscapeMarkup("plain").CStr(), "plain");
    // A script puts a player's name into a label the same way.
    Run("Text{ name = 'player', w = 200, h = 20 }() SetLabel('player', EscapeMarkup('<b>Zed</b>'))");
    const TTextLayout* layout = Named<TText>("player")->GetLayout();
    std::string shown;
    for (const TTextRun& run : layout->GetLine(0).runs) {
        EXPECT_FALSE(run.bold);
        // A run's last index is inclusive, hence the + 1.
        shown += layout->GetText().Substr(run.first, run.last - run.first + 1).CStr();
    }
    // The runs index the escaped source text, so the escaping backslashes are still in the
    // collected string and are taken out before comparing.
    std::erase(shown, '\\');
    EXPECT_EQ(shown, "<b>Zed</b>");
}

}  // namespace
}  // namespace uitest
