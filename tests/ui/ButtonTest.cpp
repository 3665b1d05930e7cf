// Buttons and layered windows: the picture shown in each state, toggles and radio groups,
// masks, what a press posts and in which order, commands that close the dialog, labels and
// sounds.
#include <gtest/gtest.h>

#include "OggFixture.h"
#include "WidgetSupport.h"
#include "ui/TLayeredWindow.h"

namespace uitest {
namespace {

// The tests that give a button a script command run this first. The returned function waits for
// one message after another and has no way out of its loop.
constexpr char kMessageLoop[] = "return function() while true do WaitForMessage() end end";

// Gives each test a modal dialog of its own above the root window, and files for four pictures of
// one size and colour; tests therefore tell layers apart by the names of the button's children,
// not by their looks.
class ButtonTest : public WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        for (const char* name : {"up.png", "down.png", "over.png", "onover.png"}) Picture(name, 16, 10, 0x3060C0FF);
        manager->PushModal(dialog = new TModalWindow);
        id = dialog->GetIdString().CStr();
    }
    TButton* Make(const std::string& name, const std::string& keys) {
        Run("Button{ name = '" + name + "', " + keys + " }()");
        return Named<TButton>(name.c_str());
    }
    // The names of the button's children that are shown.
    static std::string Shown(TButton* button) {
        std::string shown;
        for (auto it = button->GetChildren().rbegin(); it != button->GetChildren().rend(); ++it)
            if ((*it)->HasFlag(kWindowEnabled))
                shown += (shown.empty() ? "" : " ") + std::string((*it)->GetName().CStr());
        return shown;
    }
    // As the player does it: the pointer comes to the button (the one it leaves stops
    // tracking), then the click.
    void Press(TButton* button, int dx = 2, int dy = 2) {
        // The rectangle is read once, before the click: the events then need no further look at a
        // button that the click may have removed along with its dialog.
        const TRect at = button->GetGlobalRect();
        Send(kEventMouseMove, at.left + dx, at.top + dy);
        Send(kEventMouseDown, at.left + dx, at.top + dy);
        Send(kEventMouseUp, at.left + dx, at.top + dy);
    }

    TModalWindow* dialog = nullptr;
    std::string id;
};

TEST_F(ButtonTest, APushButtonShowsThePictureOfItsState) {
    TButton* button = Make("push", "graphics = { 'up.png', 'down.png', 'over.png' }");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetWidth(), 16);  // the button fits its pictures
    // The child imageN comes from the picture at index N: up, pressed, rollover.
    EXPECT_EQ(Shown(button), "image0");
    const TRect at = button->GetGlobalRect();
    Send(kEventMouseMove, at.left + 3, at.top + 3);
    EXPECT_EQ(button->GetState(), TButton::kRollover);
    EXPECT_EQ(Shown(button), "image2");
    EXPECT_TRUE(manager->IsMouseListener(button));
    Send(kEventMouseDown, at.left + 3, at.top + 3);
    EXPECT_EQ(Shown(button), "image1");
    // 30 pixels lie well past the width of 16. With no release over the button, no message
    // follows.
    Send(kEventMouseMove, at.left + 30, at.top + 3);  // leaving while pressed lets go
    EXPECT_EQ(Shown(button), "image0");
    EXPECT_FALSE(manager->IsMouseListener(button));
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(ButtonTest, AnEmptyPictureRepeatsThePreviousLayers) {
    TButton* button = Make("push", "graphics = { 'up.png', '', 'over.png' }");
    // The empty name makes no child but keeps its place in the count: the third picture is still
    // image2.
    ASSERT_EQ(button->GetChildren().size(), 2u);
    button->SetState(TButton::kPressed);
    EXPECT_EQ(Shown(button), "image0");
    button->SetState(TButton::kRollover);
    EXPECT_EQ(Shown(button), "image2");
}

TEST_F(ButtonTest, AToggleShowsItsOnAndOffLayersAndAClickSwitchesIt) {
    TButton* toggle =
        Make("toggle", "type = kToggle, on = true, graphics = { 'up.png', 'down.png', 'over.png', 'onover.png' }");
    struct Step {
        int state;
        const char* shown;
    };
    // Pictures 0 and 1 are off and on, 2 and 3 the same under the pointer. Pressed while on shows
    // image0, the off picture that the click leads to.
    const Step onSteps[] = {{TButton::kUp, "image1"}, {TButton::kPressed, "image0"}, {TButton::kRollover, "image3"}};
    for (const Step& s : onSteps) {
        toggle->SetState(s.state);
        EXPECT_EQ(Shown(toggle), s.shown) << s.state;
    }
    toggle->SetState(TButton::kUp);
    Press(toggle);
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_EQ(Shown(toggle), "image2");  // off, under the pointer
    // Recorded messages read as type number and name; 3 is the number a button press carries.
    EXPECT_EQ(Delivered(), std::vector<std::string>{"3 toggle"});
    EXPECT_EQ(Eval("GetButtonToggleState('toggle')"), "false");
    Run("SetButtonToggleState('toggle', true)");
    EXPECT_TRUE(toggle->IsOn());
}

TEST_F(ButtonTest, ReleasingOverAToggleEnteredFromElsewhereSwitchesItSilently) {
    TButton* toggle =
        Make("toggle", "type = kToggle, x = 50, graphics = { 'up.png', 'down.png', 'over.png', 'onover.png' }");
    Send(kEventMouseMove, 52, 2);
    ASSERT_EQ(toggle->GetState(), TButton::kRollover);
    // No mouse down came before: being in the rollover state is enough for the release to switch
    // the toggle, but no message is posted.
    Send(kEventMouseUp, 52, 2);
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_TRUE(Delivered().empty());
}

TEST_F(ButtonTest, RadioButtonsSwitchOffTheRestOfTheirGroupOnly) {
    // BeginGroup makes the next button the start of a group that runs to the next such mark: A, B,
    // C and then D, E.
    Run("Window{ name = 'group', w = 200, h = 20,"
        "  BeginGroup(), Button{ name = 'A', type = kRadio, x = 1, w = 10, h = 10 },"
        "  Button{ name = 'B', type = kRadio, x = 20, w = 10, h = 10, on = true },"
        "  Button{ name = 'C', type = kRadio, x = 40, w = 10, h = 10 },"
        "  BeginGroup(), Button{ name = 'D', type = kRadio, x = 60, w = 10, h = 10, on = true },"
        "  Button{ name = 'E', type = kRadio, x = 80, w = 10, h = 10 } }()");
    auto on = [this] {
        std::string names;
        for (const char* name : {"A", "B", "C", "D", "E"})
            if (Named<TButton>(name)->IsOn()) names += name;
        return names;
    };
    EXPECT_EQ(on(), "BD");
    EXPECT_TRUE(Named<TButton>("A")->HasFlag(kWindowGroupStart));
    EXPECT_FALSE(Named<TButton>("B")->HasFlag(kWindowGroupStart));
    // The next three calls reach backwards, forwards and into the second group: C switches off B,
    // A switches off C, E switches off D, and the other group stays as it was each time.
    Named<TButton>("C")->SetToggleState(true);
    EXPECT_EQ(on(), "CD");
    Named<TButton>("A")->SetToggleState(true);
    EXPECT_EQ(on(), "AD");
    Named<TButton>("E")->SetToggleState(true);
    EXPECT_EQ(on(), "AE");
    // A click switches a radio button on.
    Press(Named<TButton>("B"));
    EXPECT_EQ(on(), "BE");
}

TEST_F(ButtonTest, DarkTexelsOfTheMaskAreOutsideTheButton) {
    // 50 x 20: the left half dark (10, 10, 10), the right half just bright enough (20, 0, 0).
    assettest::TPngSpec spec;
    spec.width = 50;
    spec.height = 20;
    for (int y = 0; y < 20; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < 50; ++x) {
            // The dark half has the larger channel sum, 30 against 20, so a sum or average would
            // sort the halves the wrong way round: one bright channel is enough.
            if (x < 25)
                row.insert(row.end(), {10, 10, 10});
            else
                row.insert(row.end(), {20, 0, 0});
        }
        spec.rows.push_back(row);
    }
    WriteFile("mask.png", assettest::EncodePng(spec));
    // The button is twice the mask in each direction, so pixel coordinates are halved: x = 49
    // gives texel 24, the last dark column, and x = 51 gives 25, the first bright one.
    TButton* button = Make("masked", "w = 100, h = 40, mask = 'mask.png'");
    struct Case {
        int x, y;
        bool outside;
    };
    // (60, 30) tests the texel (30, 15).
    const Case cases[] = {{60, 30, false}, {49, 30, true},  {51, 0, false},
                          {99, 39, false}, {100, 10, true}, {-1, 5, true}};
    // x = 100 and x = -1 lie off the button itself and must count as outside, though neither has a
    // texel.
    for (const Case& c : cases) EXPECT_EQ(button->LeaveIfOutside(TPoint{c.x, c.y}), c.outside) << c.x << "," << c.y;
    // A press on the dark part does nothing.
    Press(button, 10, 10);
    EXPECT_TRUE(Delivered().empty());
    Press(button, 60, 30);
    EXPECT_EQ(Delivered(), std::vector<std::string>{"3 masked"});
}

TEST_F(ButtonTest, ACloseButtonClosesItsDialogAndNamesTheReturnValueBeforeItsMessage) {
    TButton* button = Make("ok", "close = true, w = 20, h = 20");
    // False says that the dialog still stands: closing is a queued message, of type 1 with the
    // dialog's id, and takes effect in ProcessMessages. gReturnValue is set before that.
    EXPECT_FALSE(button->DoAction());
    EXPECT_EQ(Queued(), (std::vector<std::string>{"1 " + id, "3 ok"}));
    EXPECT_EQ(String("gReturnValue"), "ok");
    manager->ProcessMessages();
    EXPECT_EQ(manager->GetTopModal(), root);
}

TEST_F(ButtonTest, TheActionRunsBetweenTheCloseMessageAndTheButtonMessage) {
    Run(kMessageLoop);
    Run("function Note() PostMessage(CreateNamedMessage(kButtonPress, 'from the command')) end");
    TButton* button = Make("both", "close = true, w = 20, h = 20, command = Note");
    EXPECT_FALSE(button->DoAction());  // the dialog is still on top: not closed yet
    // The command runs inside DoAction, after the close message is queued and before the button's
    // own, so its message lands between them.
    EXPECT_EQ(Queued(), (std::vector<std::string>{"1 " + id, "3 from the command", "3 both"}));
}

TEST_F(ButtonTest, ACommandThatClosesTheDialogSwallowsTheButtonMessage) {
    Run(kMessageLoop);
    Run("function Leave() DoPopModal('" + id + "') end");
    TButton* quiet = Make("quiet", "w = 20, h = 20, command = Leave");
    // DoPopModal closes the dialog at once, unlike the queued close message, and true reports that
    // it has gone. The button went with it and is not used again here.
    EXPECT_TRUE(quiet->DoAction());
    EXPECT_EQ(manager->GetTopModal(), root);
    EXPECT_TRUE(Queued().empty());

    // Sent to the parent, the message goes out all the same, to the window below.
    manager->HandleEvent(MakeEvent(kEventIdle));
    manager->PushModal(dialog = new TModalWindow);
    // Leave has the first dialog's id written into its text, so it is defined anew with the id of
    // this one.
    Run("function Leave() DoPopModal('" + std::string(dialog->GetIdString().CStr()) + "') end");
    TButton* loud = Make("loud", "w = 20, h = 20, command = Leave, sendToParent = true");
    EXPECT_TRUE(loud->DoAction());
    ASSERT_EQ(manager->GetMessageQueue().size(), 1u);
    EXPECT_STREQ(manager->GetMessageQueue().front()->GetName().CStr(), "loud");
}

TEST_F(ButtonTest, SetCommandGivesANamedButtonAScriptCommand) {
    Run(kMessageLoop);
    TButton* button = Make("later", "w = 20, h = 20");
    Run("SetCommand('later', function() commanded = 'yes' end); SetCommand('nobody', function() end)");
    Press(button);
    EXPECT_EQ(String("commanded"), "yes");
}

TEST_F(ButtonTest, LabelsAreTheTextOfTheLabelChild) {
    Run("Button{ name = 'labelled', w = 60, h = 20, Text{ name = 'label', label = 'Play', w = 60, h = 20 } }()");
    TButton* button = Named<TButton>("labelled");
    // Created while every layer was current: the label shows in every state.
    for (int state : {TButton::kUp, TButton::kPressed, TButton::kRollover}) {
        button->SetState(state);
        EXPECT_TRUE(button->FindChild("label", 1)->HasFlag(kWindowEnabled)) << state;
    }
    EXPECT_EQ(Eval("GetLabel('labelled')"), "Play");
    Run("SetLabel('labelled', 'Again')");
    EXPECT_STREQ(button->GetLabel().CStr(), "Again");
    TButton* bare = Make("bare", "w = 10, h = 10");
    // Without a child named label there is nothing to hold the text: setting is ignored and
    // reading gives an empty string.
    bare->SetLabel("nothing");
    EXPECT_STREQ(bare->GetLabel().CStr(), "");
    EXPECT_EQ(Eval("GetLabel('bare')"), "");
    Run("Window{ name = 'plain', w = 5, h = 5 }()");
    // A wrong or unknown window gives a string with its name and the reason, not a script error.
    EXPECT_EQ(Eval("GetLabel('plain')"), "plain_is_not_a_TText_window_or_TButton");
    EXPECT_EQ(Eval("GetLabel('nobody')"), "nobody_is_not_found");
}

TEST_F(ButtonTest, ADisabledButtonLetsGoOfTheMouse) {
    TButton* button = Make("b", "w = 20, h = 20");
    Send(kEventMouseMove, 5, 5);
    ASSERT_TRUE(manager->IsMouseListener(button));
    EXPECT_EQ(Eval("EnableWindow('b', false)"), "true");
    EXPECT_FALSE(manager->IsMouseListener(button));
    EXPECT_EQ(button->GetState(), TButton::kUp);
}

TEST_F(ButtonTest, SoundsThatDoNotPlayAreReportedOnce) {
    // This file exists, so the second button can fail for lack of a sound manager alone.
    TMemoryOgg ogg("click.ogg", EncodeOgg(TOggTone{0.1}));
    TButton* missing = Make("missing", "w = 20, h = 20, sound = 'gone.ogg', rolloversound = 'gone.ogg'");
    TButton* silent = Make("silent", "x = 50, w = 20, h = 20, sound = 'click.ogg'");
    for (int i = 0; i < 3; ++i) {
        Press(missing);
        Press(silent);
    }
    // Each missing file was reported when the button was made, and never again.
    EXPECT_EQ(CountInLog(mLog, "OGG file not found: gone.ogg"), 2);
    // No sound manager in this test: the first press says so, later presses stay quiet.
    EXPECT_EQ(CountInLog(mLog, "No Sound Manager"), 1);
    // Three rounds of two buttons: a sound that fails holds back no message.
    EXPECT_EQ(Delivered().size(), 6u);
}

TEST_F(ButtonTest, ADescriptionCanPutWindowsIntoOneLayer) {
    // The function runs at its place in the list: the window before it joins the layers current at
    // the start, which are all of them, and the one after it joins layer 1 alone, the pressed
    // layer.
    Run("Button{ name = 'layered', w = 20, h = 20, Window{ name = 'always', w = 5, h = 5 },"
        "  function() DoSelectLayer(1) end, Window{ name = 'pressed only', w = 5, h = 5 } }()");
    TButton* button = Named<TButton>("layered");
    TWindow* always = button->FindChild("always", 1);
    TWindow* pressedOnly = button->FindChild("pressed only", 1);
    EXPECT_TRUE(always->HasFlag(kWindowEnabled));
    EXPECT_FALSE(pressedOnly->HasFlag(kWindowEnabled));
    button->SetState(TButton::kPressed);
    EXPECT_TRUE(always->HasFlag(kWindowEnabled));
    EXPECT_TRUE(pressedOnly->HasFlag(kWindowEnabled));
    // Outside a layered window the function does nothing.
    Run("Window{ w = 5, h = 5, function() DoSelectLayer(1) end }()");
}

TEST(LayeredWindow, SelectingALayerShowsItsWindowsAndThoseOfEveryLayer) {
    TLayeredWindow layered(3);
    // A child joins the layer current when it is added, so the SelectLayer calls between the adds
    // decide where the next window goes. Layer 0 is current from the start, which is where the
    // first one lands.
    auto add = [&](const char* name) {
        auto* w = new TWindow;
        w->SetName(name);
        layered.AddChild(w, false);
        return w;
    };
    TWindow* zero = add("zero");
    layered.SelectLayer(1);
    TWindow* one = add("one");
    layered.SelectLayer(TLayeredWindow::kAllLayers);
    TWindow* every = add("every");
    struct Case {
        int layer;
        bool zero, one, every;
    };
    // Selecting all layers shows the windows of layer 0 and those of every layer, but not the one
    // in layer 1. Index 7, beyond the three layers, hides even the windows of every layer.
    const Case cases[] = {{0, true, false, true},
                          {1, false, true, true},
                          {2, false, false, true},
                          {TLayeredWindow::kAllLayers, true, false, true},
                          {7, false, false, false}};
    for (const Case& c : cases) {
        layered.SelectLayer(c.layer);
        EXPECT_EQ(zero->HasFlag(kWindowEnabled), c.zero) << c.layer;
        EXPECT_EQ(one->HasFlag(kWindowEnabled), c.one) << c.layer;
        EXPECT_EQ(every->HasFlag(kWindowEnabled), c.every) << c.layer;
    }
    // Removal takes the window out of each layer it was added to: layer 0 keeps its first window
    // alone and layer 2 is left empty. The caller then owns the window, hence the delete.
    layered.RemoveChild(every);
    EXPECT_TRUE(layered.GetLayer(0).size() == 1 && layered.GetLayer(2).empty());
    delete every;
}

}  // namespace
}  // namespace uitest
