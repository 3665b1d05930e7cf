// How events reach windows: the window under the pointer, the siblings below it, the focus,
// the windows that track the mouse, and the dialog that turns what nobody took into
// press-any-key messages.
#include <gtest/gtest.h>

#include "UiTestSupport.h"

namespace uitest {
namespace {

using EventRoutingTest = UiTest;

TEST_F(EventRoutingTest, TheWindowUnderThePointerGetsTheEventInItsOwnCoordinates) {
    TProbeWindow* panel = Probe(root, "panel", 100, 100, 200, 200);
    TProbeWindow* button = Probe(panel, "button", 10, 20, 50, 30);
    button->takesMouse = true;
    const struct {
        int32_t type, param;
        const char* line;
    } cases[] = {
        {kEventMouseDown, 0, "button down 5,7"},      {kEventMouseUp, 0, "button up 5,7"},
        {kEventMouseMove, 0, "button move 5,7"},      {kEventMouseHover, 0, "button hover 5,7"},
        {kEventMouseButton, 1, "button button1 5,7"},
    };
    for (const auto& c : cases) {
        calls.Clear();
        manager->HandleEvent(MakeEvent(c.type, 115, 127, c.param));
        EXPECT_EQ(calls.lines, std::vector<std::string>{c.line});
    }
    EXPECT_TRUE(Queued().empty());
}

TEST_F(EventRoutingTest, AnUnhandledClickGoesToTheSiblingBelowBeforeTheParent) {
    TProbeWindow* below = Probe(root, "below", 0, 0, 100, 100);
    TProbeWindow* belowChild = Probe(below, "below child", 40, 40, 20, 20);
    TProbeWindow* above = Probe(root, "above", 30, 30, 100, 100);
    (void)belowChild;
    (void)above;
    manager->HandleEvent(MakeEvent(kEventMouseDown, 50, 50));
    // The sibling's deepest window at the same screen point comes next, then its parents.
    EXPECT_EQ(calls.lines,
              (std::vector<std::string>{"above down 20,20", "below child down 10,10", "below down 50,50"}));
}

TEST_F(EventRoutingTest, AMouseDownGivesTheFocusToTheNearestWindowThatTakesIt) {
    TModalWindow* dialog = PushDialog("dialog", 0, 0, 300, 300);
    TProbeWindow* entry = Probe(dialog, "entry", 10, 10, 100, 20);
    entry->takesMouse = true;  // the handler takes the click: the focus still moves
    TProbeWindow* label = Probe(dialog, "label", 10, 50, 100, 20);
    manager->SetFocusWindow(label);
    entry->SetFlags(entry->GetFlags());
    // The entry does not take the focus itself: the dialog (flag 0x2) does.
    manager->HandleEvent(MakeEvent(kEventMouseDown, 20, 15));
    EXPECT_EQ(manager->GetFocusWindow(), dialog);

    // A window of its own that takes the focus gets it, whether or not it took the click.
    class TFocusProbe : public TProbeWindow {
    public:
        using TProbeWindow::TProbeWindow;
        TFocusProbe(TCallLog& log, const std::string& name) : TProbeWindow(log, name, 10, 100, 50, 20) {
            AddClassFlags(kWindowTakesFocus);
        }
    };
    auto* focusable = new TFocusProbe(calls, "focusable");
    dialog->AddChild(focusable, false);
    calls.Clear();
    manager->HandleEvent(MakeEvent(kEventMouseDown, 20, 105));
    EXPECT_EQ(manager->GetFocusWindow(), focusable);
    EXPECT_TRUE(calls.Has("focusable focus from dialog"));
    // Only once per event, though the event travels on to the dialog.
    EXPECT_EQ(calls.Count("focusable focus from dialog"), 1);
}

TEST_F(EventRoutingTest, KeysGoToTheFocusWindowOrTheTopDialog) {
    TProbeWindow* panel = Probe(root, "panel", 0, 0, 100, 100);
    manager->HandleEvent(MakeEvent(kEventChar, 0, 0, 'x'));
    EXPECT_TRUE(calls.lines.empty());  // the screen has the focus and takes no characters
    manager->SetFocusWindow(panel);
    calls.Clear();
    manager->HandleEvent(MakeEvent(kEventKeyDown, 0, 0, 0x141));  // the key is the low byte
    manager->HandleEvent(MakeEvent(kEventKeyUp, 0, 0, 0x41));
    manager->HandleEvent(MakeEvent(kEventChar, 0, 0, 'a'));
    // The key-down nobody took came back from the screen as a press-any-key message.
    EXPECT_EQ(calls.lines,
              (std::vector<std::string>{"panel key 65", "panel message 4 raw:A", "panel keyup 65", "panel char 97"}));
}

TEST_F(EventRoutingTest, WhatADialogLeavesBecomesAPressAnyKeyMessage) {
    TModalWindow* dialog = PushDialog("dialog", 0, 0, 300, 300);
    TProbeWindow* panel = Probe(dialog, "panel", 0, 0, 100, 100);
    const struct {
        TEvent event;
        std::vector<std::string> messages;  // what reached the focus window afterwards
    } cases[] = {
        {MakeEvent(kEventMouseUp, 10, 10), {"panel message 4 mouse:up"}},
        {MakeEvent(kEventKeyDown, 0, 0, 0x41), {"panel message 4 raw:A"}},
        {MakeEvent(kEventMouseDown, 10, 10), {}},
        {MakeEvent(kEventChar, 0, 0, 'q'), {}},
        {MakeEvent(kEventKeyUp, 0, 0, 0x41), {}},
    };
    for (const auto& c : cases) {
        manager->SetFocusWindow(panel);
        calls.Clear();
        manager->HandleEvent(c.event);
        std::vector<std::string> messages;
        for (const std::string& line : calls.lines)
            if (line.find("message") != std::string::npos) messages.push_back(line);
        EXPECT_EQ(messages, c.messages) << c.event.type;
    }
    EXPECT_TRUE(Queued().empty());
}

TEST_F(EventRoutingTest, TrackersGetTheMouseAloneAndLeaveWhenItGoesOutside) {
    TProbeWindow* tracker = Probe(root, "tracker", 100, 100, 50, 50);
    TProbeWindow* other = Probe(root, "other", 300, 300, 50, 50);
    (void)other;
    manager->AddMouseListener(tracker);
    manager->AddMouseListener(tracker);  // once only
    manager->HandleEvent(MakeEvent(kEventMouseMove, 110, 120));
    EXPECT_EQ(calls.lines, std::vector<std::string>{"tracker move 10,20"});

    // Outside it: it leaves; one that stops tracking then gets nothing, and neither does the
    // window under the pointer.
    calls.Clear();
    manager->HandleEvent(MakeEvent(kEventMouseMove, 310, 310));
    EXPECT_EQ(calls.lines, std::vector<std::string>{"tracker leave"});
    EXPECT_FALSE(manager->IsMouseListener(tracker));

    // One that keeps tracking gets the event after leaving, in its own coordinates.
    tracker->leaveStopsTracking = false;
    manager->AddMouseListener(tracker);
    calls.Clear();
    manager->HandleEvent(MakeEvent(kEventMouseUp, 310, 310));
    EXPECT_EQ(calls.lines, (std::vector<std::string>{"tracker leave", "tracker up 210,210"}));

    // A lost mouse makes every tracker leave; a pushed dialog ends all tracking.
    calls.Clear();
    manager->HandleEvent(MakeEvent(kEventMouseLost));
    EXPECT_EQ(calls.lines, std::vector<std::string>{"tracker leave"});
    EXPECT_TRUE(manager->IsMouseListener(tracker));
    calls.Clear();
    PushDialog("dialog");
    EXPECT_EQ(calls.lines, std::vector<std::string>{"tracker leave"});
    EXPECT_FALSE(manager->IsMouseListener(tracker));
}

TEST_F(EventRoutingTest, TrackersThatComeAndGoDuringTheDispatchAreServedOnce) {
    TProbeWindow* first = Probe(root, "first", 0, 0, 100, 100);
    TProbeWindow* second = Probe(root, "second", 0, 0, 100, 100);
    TProbeWindow* late = Probe(root, "late", 0, 0, 100, 100);
    manager->AddMouseListener(second);
    manager->AddMouseListener(first);
    // The first tracker takes the second out and brings in a third.
    first->onEvent = [&] {
        manager->RemoveMouseListener(second);
        manager->AddMouseListener(late);
    };
    manager->HandleEvent(MakeEvent(kEventMouseMove, 5, 5));
    EXPECT_EQ(calls.lines, std::vector<std::string>{"first move 5,5"});
    EXPECT_TRUE(manager->IsMouseListener(late));
}

TEST_F(EventRoutingTest, WithoutADialogEventsAreDroppedAfterThePendingDeletions) {
    manager.reset();
    TWindowManager bare(host);
    auto* window = new TProbeWindow(calls, "pending");
    bare.ScheduleDelete(window);
    bare.HandleEvent(MakeEvent(kEventMouseDown, 1, 1));
    EXPECT_TRUE(calls.Has("pending deleted"));
    bare.HandleEvent(MakeEvent(kEventIdle));
    EXPECT_EQ(bare.GetMessageQueue().size(), 0u);
}

TEST_F(EventRoutingTest, OtherEventsReachTheTopDialogAfterTheQueue) {
    TProbeWindow* panel = Probe(root, "panel", 0, 0, 10, 10);
    panel->takesMessages = true;
    manager->PostMessage(new TMessage(kButtonPress, "queued", panel));
    manager->HandleEvent(MakeEvent(kEventClose));
    manager->HandleEvent(MakeEvent(kEventActivate, 0, 0, 1));
    manager->HandleEvent(MakeEvent(kEventNone));
    EXPECT_EQ(calls.lines, std::vector<std::string>{"panel message 3 queued"});
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

TEST_F(EventRoutingTest, AKeyNobodyTakesGoesUpNotToTheWindowBelowTheCorner) {
    TProbeWindow* corner = Probe(root, "corner", 0, 0, 50, 50);  // added first: below the others
    TProbeWindow* panel = Probe(root, "panel", 100, 100, 100, 100);
    TProbeWindow* entry = Probe(panel, "entry", 10, 10, 50, 20);
    (void)corner;
    manager->SetFocusWindow(entry);
    calls.Clear();
    manager->HandleEvent(MakeEvent(kEventChar, 0, 0, 9));
    EXPECT_EQ(calls.lines, (std::vector<std::string>{"entry char 9", "panel char 9"}));
}

}  // namespace
}  // namespace uitest
