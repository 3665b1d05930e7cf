// The message queue: order, targets, what nobody takes, quitting, and windows that are
// scheduled for deletion while messages for them wait or while a walk runs.
#include <gtest/gtest.h>

#include "UiTestSupport.h"

namespace uitest {
namespace {

using MessageQueueTest = UiTest;

TEST_F(MessageQueueTest, MessagesGoOutInOrderAndLaterOnesInTheSameCall) {
    TProbeWindow* panel = Probe(root, "panel", 0, 0, 10, 10);
    panel->takesMessages = true;
    bool posted = false;
    panel->onEvent = [&] {
        if (!posted) manager->PostMessage(new TMessage(kButtonPress, "during", panel));
        posted = true;
    };
    manager->PostMessage(new TMessage(kButtonPress, "one", panel));
    manager->PostMessage(new TMessage(kButtonPress, "two", panel));
    manager->ProcessMessages();
    EXPECT_EQ(calls.lines,
              (std::vector<std::string>{"panel message 3 one", "panel message 3 two", "panel message 3 during"}));
    EXPECT_TRUE(Queued().empty());
}

// The ring under the queue: it keeps the order while it wraps around its end and while it
// grows from a wrapped state, however far the takes lag behind the posts.
TEST(MessageRingTest, KeepsTheOrderThroughWrapsAndGrowth) {
    struct Case {
        const char* name;
        int posts;  // posted before each take
        int rounds;
    };
    const Case cases[] = {
        {"one in, one out", 1, 100},    // wraps around the first ring again and again
        {"two in, one out", 2, 40},     // grows while wrapped
        {"a burst, then one", 50, 3},   // grows twice from empty
        {"fills, then drains", 16, 2},  // exactly full before it grows
    };
    for (const Case& c : cases) {
        TMessageQueue queue;
        std::vector<std::unique_ptr<TMessage>> messages;
        size_t posted = 0, taken = 0;
        for (int round = 0; round < c.rounds; ++round) {
            for (int i = 0; i < c.posts; ++i) {
                messages.push_back(std::make_unique<TMessage>(kButtonPress, "m", nullptr));
                queue.push_back(messages[posted++].get());
            }
            ASSERT_EQ(queue.front(), messages[taken].get()) << c.name;
            queue.pop_front();
            ++taken;
            ASSERT_EQ(queue.size(), posted - taken) << c.name;
            size_t at = taken;
            for (TMessage* m : queue) EXPECT_EQ(m, messages[at++].get()) << c.name;
        }
        while (!queue.empty()) {
            EXPECT_EQ(queue.front(), messages[taken++].get()) << c.name;
            queue.pop_front();
        }
        EXPECT_EQ(taken, posted) << c.name;
    }
}

TEST_F(MessageQueueTest, TargetsAndTheirAncestorsComeFirstThenTheDialogsFocusWindow) {
    TModalWindow* dialog = PushDialog("dialog");
    TProbeWindow* panel = Probe(dialog, "panel", 0, 0, 100, 100);
    TProbeWindow* button = Probe(panel, "button", 0, 0, 10, 10);
    TProbeWindow* focus = Probe(dialog, "focus", 0, 0, 10, 10);
    dialog->SetFocus(focus);
    manager->SetFocusWindow(panel);
    struct Case {
        TWindow* target;
        TProbeWindow* taker;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {button, button, {"button message 3 m"}},
        {button, panel, {"button message 3 m", "panel message 3 m"}},
        {button, focus, {"button message 3 m", "panel message 3 m", "focus message 3 m"}},
        {button, nullptr, {"button message 3 m", "panel message 3 m", "focus message 3 m"}},
        // Without a target: the manager's focus window.
        {nullptr, panel, {"panel message 3 m"}},
    };
    for (const Case& c : cases) {
        for (TProbeWindow* w : {panel, button, focus}) w->takesMessages = w == c.taker;
        calls.Clear();
        manager->PostMessage(new TMessage(kButtonPress, "m", c.target));
        manager->ProcessMessages();
        EXPECT_EQ(calls.lines, c.lines);
    }
    // Nobody takes it and there is no script: it is simply deleted (the sanitizers watch).
}

TEST_F(MessageQueueTest, QuitEndsTheApplicationEvenWhenAWindowWouldTakeIt) {
    TProbeWindow* panel = Probe(root, "panel", 0, 0, 10, 10);
    panel->takesMessages = true;
    manager->PostMessage(new TMessage(kQuitNow, "", panel));
    manager->ProcessMessages();
    EXPECT_EQ(host.quits, 1);
    EXPECT_TRUE(calls.lines.empty());
}

TEST_F(MessageQueueTest, AMessageForAWindowOnItsWayOutGoesToTheFocusWindowInstead) {
    TProbeWindow* doomed = Probe(root, "doomed", 0, 0, 10, 10);
    TProbeWindow* doomedChild = Probe(doomed, "doomed child", 0, 0, 10, 10);
    TProbeWindow* focus = Probe(root, "focus", 0, 0, 10, 10);
    for (TProbeWindow* w : {doomed, doomedChild, focus}) w->takesMessages = true;
    manager->SetFocusWindow(focus);
    calls.Clear();
    manager->PostMessage(new TMessage(kButtonPress, "before", doomedChild));
    root->RemoveChild(doomed);
    manager->ScheduleDelete(doomed);
    manager->PostMessage(new TMessage(kButtonPress, "after", doomed));
    manager->ProcessMessages();
    EXPECT_EQ(calls.lines, (std::vector<std::string>{"focus message 3 before", "focus message 3 after"}));
    // A message that outlives its target has none.
    auto* late = new TMessage(kButtonPress, "late", doomed);
    manager->HandleEvent(MakeEvent(kEventActivate));
    EXPECT_EQ(late->GetWindow(), nullptr);
    delete late;
}

TEST_F(MessageQueueTest, AMessageToAWindowOutsideEveryDialogIsDeleted) {
    TProbeWindow loose(calls, "loose");
    EXPECT_FALSE(loose.SendMessage(new TMessage(kButtonPress, "lost", nullptr)));
    EXPECT_EQ(calls.lines, std::vector<std::string>{"loose message 3 lost"});
}

TEST_F(MessageQueueTest, WindowsScheduledDuringAWalkLiveUntilTheNextEvent) {
    TProbeWindow* panel = Probe(root, "panel", 0, 0, 100, 100);
    TProbeWindow* button = Probe(panel, "button", 0, 0, 10, 10);
    // The button's handler takes its own parent out of the tree: the walk up from the button
    // goes on through windows that are still alive, then stops where the link was cut.
    button->onEvent = [&] {
        if (panel->GetParent()) {
            root->RemoveChild(panel);
            manager->ScheduleDelete(panel);
        }
    };
    manager->HandleEvent(MakeEvent(kEventMouseDown, 5, 5));
    EXPECT_EQ(calls.lines, (std::vector<std::string>{"button down 5,5", "panel down 5,5"}));
    EXPECT_FALSE(calls.Has("panel deleted"));
    manager->HandleEvent(MakeEvent(kEventIdle));
    EXPECT_TRUE(calls.Has("panel deleted"));
    EXPECT_TRUE(calls.Has("button deleted"));
    // Scheduling twice deletes once.
    TProbeWindow* twice = Probe(root, "twice", 0, 0, 1, 1);
    root->RemoveChild(twice);
    manager->ScheduleDelete(twice);
    manager->ScheduleDelete(twice);
    manager->HandleEvent(MakeEvent(kEventIdle));
    EXPECT_EQ(calls.Count("twice deleted"), 1);
}

}  // namespace
}  // namespace uitest
