// The modal stack: pushing and popping dialogs, their clocks and focus, the close messages,
// and Enter in a dialog.
#include <gtest/gtest.h>

#include "UiTestSupport.h"

namespace uitest {
namespace {

using ModalStackTest = UiTest;

// Dialogs nest: each new one becomes a child of the top before it, not of the root, and only the
// top one's clock runs. GetModalStack lists them from the top down to the root.
TEST_F(ModalStackTest, PushingMakesTheDialogTheTopChildFocusAndPausesTheOneBelow) {
    TModalWindow* first = PushDialog("first");
    EXPECT_EQ(first->GetParent(), root);
    EXPECT_EQ(manager->GetTopModal(), first);
    EXPECT_EQ(manager->GetFocusWindow(), first);
    // A dialog without a width takes its parent's size.
    EXPECT_EQ(first->GetWidth(), 640);
    EXPECT_EQ(first->GetHeight(), 480);
    EXPECT_TRUE(root->GetClock().IsPaused());
    EXPECT_FALSE(first->GetClock().IsPaused());

    TModalWindow* second = PushDialog("second", 10, 10, 100, 50);
    EXPECT_EQ(second->GetParent(), first);
    EXPECT_EQ(second->GetWidth(), 100);
    EXPECT_TRUE(first->GetClock().IsPaused());
    EXPECT_EQ(manager->GetModalStack(), (std::vector<TWindow*>{second, first, root}));
}

// Popping takes effect in two stages. The dialog leaves the tree and loses the focus at once, but
// it is deleted, and announced by a message, only when the next event is handled.
TEST_F(ModalStackTest, PoppingSchedulesTheDialogAndAnnouncesItOnceDeleted) {
    TModalWindow* dialog = PushDialog("dialog");
    TProbeWindow* inside = Probe(dialog, "inside", 0, 0, 10, 10);
    // Copied now, because the dialog no longer exists when the announcement is compared with it.
    const TString id = dialog->GetIdString();
    manager->PopModal();
    EXPECT_EQ(manager->GetTopModal(), root);
    EXPECT_EQ(manager->GetFocusWindow(), root);
    EXPECT_EQ(dialog->GetParent(), nullptr);
    EXPECT_TRUE(manager->IsScheduledForDeletion(dialog));
    // No announcement may be waiting yet, as the dialog is still alive.
    EXPECT_TRUE(Queued().empty());
    manager->HandleEvent(MakeEvent(kEventActivate));
    EXPECT_TRUE(calls.Has("inside deleted"));
    (void)inside;
    ASSERT_EQ(Queued(), std::vector<std::string>{"6 " + std::string(id.CStr())});
    EXPECT_EQ(id.Length(), 8);
}

// The named dialog goes together with everything above it, so naming "second" by its id leaves the
// root and "first". An unknown name pops nothing, and naming the root pops every dialog but keeps
// the root itself.
TEST_F(ModalStackTest, DoPopModalPopsDownToTheNamedDialogButNeverTheRoot) {
    struct Case {
        const char* what;
        int target;  // index into first, second, third; -1 the root; -2 no such name
        bool byId;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"the top by name", 2, false, {"root", "first", "second"}},
        {"a lower dialog by name", 0, false, {"root"}},
        {"a lower dialog by id", 1, true, {"root", "first"}},
        {"an unknown name", -2, false, {"root", "first", "second", "third"}},
        {"the root by name", -1, false, {"root"}},
        {"the root by id", -1, true, {"root"}},
    };
    for (const Case& c : cases) {
        TModalWindow* dialogs[3] = {PushDialog("first"), PushDialog("second"), PushDialog("third")};
        TWindow* target = c.target >= 0 ? dialogs[c.target] : root;
        const TString name = c.target == -2 ? TString("nobody") : c.byId ? target->GetIdString() : target->GetName();
        manager->DoPopModal(name);
        std::vector<std::string> left;
        // The stack comes top first; inserting at the front turns it round, so the expected lists
        // read from the root upwards.
        for (TWindow* w : manager->GetModalStack()) left.insert(left.begin(), w->GetName().CStr());
        EXPECT_EQ(left, c.left) << c.what;
        // The new top's clock runs again, also when nothing was popped.
        auto* top = static_cast<TModalWindow*>(manager->GetTopModal());
        EXPECT_FALSE(top->GetClock().IsPaused()) << c.what;
        // Clears the stack for the next case. "first" may already be popped, but its pointer still
        // holds, because scheduled windows live until the HandleEvent below; its id then matches
        // nothing and no more is popped. ProcessMessages empties the queue of the announcements.
        manager->DoPopModal(dialogs[0]->GetIdString());
        manager->HandleEvent(MakeEvent(kEventActivate));
        manager->ProcessMessages();
    }
    EXPECT_TRUE(log.Has("DoPopModal: 'root' is the root window, which stays"));
}

// The message starts at the button, which does not take it, and climbs to "upper". The id in its
// text decides how far to pop, not the dialog it reaches: naming "lower" removes both dialogs.
TEST_F(ModalStackTest, ACloseMessageReachingADialogPopsToTheWindowItNames) {
    TModalWindow* lower = PushDialog("lower");
    TModalWindow* upper = PushDialog("upper");
    TProbeWindow* button = Probe(upper, "button", 0, 0, 10, 10);
    manager->PostMessage(new TMessage(kCloseWindow, lower->GetIdString(), button));
    manager->ProcessMessages();
    EXPECT_EQ(manager->GetTopModal(), root);
    EXPECT_TRUE(calls.Has("button message 1 " + std::string(lower->GetIdString().CStr())));
}

// Character 13 is Enter. It is first offered as a character from the focus window upwards, and
// only when nobody takes it does a message of type 2 with an empty text follow the same path.
TEST_F(ModalStackTest, EnterWithoutADefaultButtonSendsADefaultActionAlongTheFocusChain) {
    TModalWindow* dialog = PushDialog("dialog");
    TProbeWindow* panel = Probe(dialog, "panel", 0, 0, 100, 100);
    TProbeWindow* entry = Probe(panel, "entry", 0, 0, 10, 10);
    manager->SetFocusWindow(entry);
    // Drops what setting the focus recorded, so the exact comparison below sees only the key.
    calls.Clear();
    manager->HandleEvent(MakeEvent(kEventChar, 0, 0, 13));
    EXPECT_EQ(calls.lines,
              (std::vector<std::string>{"entry char 13", "panel char 13", "entry message 2 ", "panel message 2 "}));
    // Another character nobody takes is dropped: no message at all.
    calls.Clear();
    manager->HandleEvent(MakeEvent(kEventChar, 0, 0, 'x'));
    EXPECT_EQ(calls.lines, (std::vector<std::string>{"entry char 120", "panel char 120"}));
    EXPECT_TRUE(Queued().empty());
}

TEST_F(ModalStackTest, OpaqueChildrenDecideWhetherTheDialogCoversItsParent) {
    TModalWindow* dialog = PushDialog("dialog", 0, 0, 200, 100);
    TProbeWindow* picture = Probe(dialog, "picture", 0, 0, 200, 100);
    dialog->SetOpaqueChild(picture, true);
    // Registering the same child twice counts once: the single removal below is enough to make the
    // dialog see-through again.
    dialog->SetOpaqueChild(picture, true);
    EXPECT_TRUE(dialog->HasFlag(kWindowOpaque));
    dialog->SetOpaqueChild(picture, false);
    EXPECT_FALSE(dialog->HasFlag(kWindowOpaque));
    // Through the window's own flags: opaque and of the dialog's size.
    picture->SetFlags(picture->GetFlags() | kWindowOpaque);
    EXPECT_TRUE(dialog->HasOpaqueChild(picture));
    EXPECT_TRUE(dialog->HasFlag(kWindowOpaque));
    picture->SetSize(100, 100);  // a size against the root's: no longer covering
    EXPECT_FALSE(dialog->HasOpaqueChild(picture));
    // Setting the flags unchanged makes the picture's cover be judged again. At 100 by 100 it does
    // not fill the 200 by 100 dialog, so it stays unregistered although it is still flagged
    // opaque; back at full size, the same call registers it.
    picture->SetFlags(picture->GetFlags());
    EXPECT_FALSE(dialog->HasOpaqueChild(picture));
    picture->SetSize(200, 100);
    picture->SetFlags(picture->GetFlags());
    EXPECT_TRUE(dialog->HasOpaqueChild(picture));
    // Removing a child ends its cover but does not delete it, so the test has to delete the
    // picture itself.
    dialog->RemoveChild(picture);
    EXPECT_FALSE(dialog->HasFlag(kWindowOpaque));
    delete picture;
}

// A dialog remembers its own focus window apart from the manager's. While another dialog is on top
// the choice only waits, and popping that dialog hands the focus to the remembered window instead
// of to the dialog.
TEST_F(ModalStackTest, ADialogsFocusWindowTakesTheFocusWhenTheDialogDoes) {
    TModalWindow* dialog = PushDialog("dialog");
    TProbeWindow* entry = Probe(dialog, "entry", 0, 0, 10, 10);
    TModalWindow* cover = PushDialog("cover");
    (void)cover;
    dialog->SetFocus(entry);  // the dialog does not hold the focus: only stored
    EXPECT_FALSE(calls.Has("entry focus from cover"));
    EXPECT_NE(manager->GetFocusWindow(), entry);
    manager->PopModal();
    EXPECT_EQ(manager->GetFocusWindow(), entry);
    EXPECT_TRUE(calls.Has("entry focus from cover"));
    // Held by the dialog itself (it has no focus window), a new focus window takes it at once.
    TProbeWindow* other = Probe(dialog, "other", 0, 0, 10, 10);
    // Without a focus window of its own, the dialog can hold the focus itself, which is the state
    // the next SetFocus needs.
    dialog->SetFocus(nullptr);
    manager->SetFocusWindow(dialog);
    EXPECT_EQ(manager->GetFocusWindow(), dialog);
    dialog->SetFocus(other);
    EXPECT_EQ(manager->GetFocusWindow(), other);
    // A focus window that goes is forgotten by the dialog and the manager.
    dialog->RemoveChild(other);
    manager->ScheduleDelete(other);
    manager->HandleEvent(MakeEvent(kEventActivate));
    EXPECT_EQ(dialog->GetFocus(), nullptr);
    EXPECT_EQ(manager->GetFocusWindow(), nullptr);
}

// The dialogs are still open and the message is still queued when the manager ends. The
// expectations cover the windows and the instance pointer; a message left undeleted would show
// only in a run that checks for leaks.
TEST_F(ModalStackTest, TheManagersEndPopsEverythingAndDeletesTheQueue) {
    PushDialog("a");
    TModalWindow* b = PushDialog("b");
    Probe(b, "inside", 0, 0, 10, 10);
    manager->PostMessage(new TMessage(kButtonPress, "left over", nullptr));
    manager.reset();
    EXPECT_TRUE(calls.Has("inside deleted"));
    EXPECT_EQ(TWindowManager::GetInstance(), nullptr);
}

}  // namespace
}  // namespace uitest
