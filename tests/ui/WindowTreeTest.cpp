// The window tree: flags, linking children, finding, enabling, hit-testing, walking, fitting,
// ids and timers.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/TWindowSpiders.h"

namespace uitest {
namespace {

using WindowTreeTest = UiTest;

// The value written counts only in bits 8 to 15: 0xFFFF on a plain window leaves 0xFF00. The low
// byte belongs to the class, so a modal window keeps its two bits even when 0 is written, and a
// plain window cannot gain them.
TEST_F(WindowTreeTest, SetFlagsKeepsTheClassBitsAndDropsTheHighOnes) {
    struct Case {
        bool modal;
        uint32_t value;
        uint32_t flags;
    };
    const Case cases[] = {
        {false, 0xFFFF, 0xFF00},
        {false, 0, 0},
        {false, 0xFFFF0000u | kWindowOpaque, kWindowOpaque},
        {true, 0, kWindowModalRoot | kWindowTakesFocus},
        {true, 0xFFFFFFFFu, 0xFF00 | kWindowModalRoot | kWindowTakesFocus},
        {true, kWindowGroupStart, kWindowModalRoot | kWindowTakesFocus},  // low bits are the class's
    };
    for (const Case& c : cases) {
        // Each row gets a fresh window, which starts enabled. The rows that write 0 therefore also
        // show that SetFlags replaces the old value and does not add to it.
        std::unique_ptr<TWindow> window(c.modal ? new TModalWindow : new TWindow);
        window->SetFlags(c.value);
        EXPECT_EQ(window->GetFlags(), c.flags) << std::hex << c.value;
    }
    EXPECT_EQ(TWindow().GetFlags(), kWindowEnabled);
    EXPECT_EQ(TModalWindow().GetFlags(), kWindowEnabled | kWindowModalRoot | kWindowTakesFocus);
}

// Index 0 of the child list is the front. A window has at most one parent and one entry, and an
// AddChild that would break this or close a loop answers false and leaves the links as they were.
TEST_F(WindowTreeTest, ChildrenAreLinkedOnceAndInOneParentOnly) {
    TProbeWindow* a = Probe(root, "a", 0, 0, 10, 10);
    TProbeWindow* b = Probe(root, "b", 0, 0, 10, 10);
    EXPECT_TRUE(root->AddChild(a, false));  // a second add keeps the one entry where it is
    ASSERT_EQ(root->GetChildren().size(), 2u);
    EXPECT_EQ(root->GetChildren()[0], b);  // the last added is in front
    EXPECT_EQ(root->GetChildren()[1], a);

    // Moving a child to another parent takes it out of the first list.
    EXPECT_TRUE(b->AddChild(a, false));
    EXPECT_EQ(a->GetParent(), b);
    EXPECT_FALSE(root->HasChild(a));
    EXPECT_TRUE(b->HasChild(a));

    // A window cannot hold itself or an ancestor.
    EXPECT_FALSE(a->AddChild(b, false));
    EXPECT_FALSE(a->AddChild(a, false));
    EXPECT_EQ(b->GetParent(), root);

    // Removing a window from the wrong parent changes nothing.
    root->RemoveChild(a);
    EXPECT_EQ(a->GetParent(), b);
    b->RemoveChild(a);
    EXPECT_EQ(a->GetParent(), nullptr);
    // RemoveChild only unlinks, and a now has no parent that could delete it, so the test must.
    delete a;
}

// With notification on, AddChild asks the child, and a refusal has to undo the link on both sides:
// no parent in the child and no entry in the parent. The child stays the caller's to delete.
TEST_F(WindowTreeTest, AChildThatRefusesItsParentIsNotKept) {
    auto* child = new TProbeWindow(calls, "shy", 0, 0, 10, 10);
    child->acceptsParent = false;
    EXPECT_FALSE(root->AddChild(child, true));
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_FALSE(root->HasChild(child));
    EXPECT_TRUE(calls.Has("shy new parent"));
    // Without notification the child is not asked.
    calls.Clear();
    EXPECT_TRUE(root->AddChild(child, false));
    EXPECT_FALSE(calls.Has("shy new parent"));
    root->RemoveChild(child);
    delete child;
}

TEST_F(WindowTreeTest, FindChildSearchesFrontToBackToTheDepthAsked) {
    TProbeWindow* a = Probe(root, "a", 0, 0, 10, 10);
    TProbeWindow* a1 = Probe(a, "x", 0, 0, 1, 1);
    Probe(a, "deep", 0, 0, 1, 1);
    TProbeWindow* b = Probe(root, "b", 0, 0, 10, 10);
    TProbeWindow* b1 = Probe(b, "x", 0, 0, 1, 1);
    struct Case {
        const char* name;
        int depth;
        TWindow* found;
    };
    // Depth 0 looks at the start window alone, each further level costs one, and -1 sets no limit.
    // Depth 1 stops above both windows named "x". Depth 2 reaches them and answers b1, because b
    // was added after a and so lies in front. "deep" was added after a's "x" and is therefore a's
    // child 0.
    const Case cases[] = {
        {"root", 0, root},
        {"a", 0, nullptr},
        {"a", 1, a},
        {"x", 1, nullptr},
        {"x", 2, b1},
        {"x", -1, b1},
        {"deep", -1, a->GetChildren()[0]},
        {"none", -1, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(root->FindChild(c.name, c.depth), c.found) << c.name << " " << c.depth;
    // The search stays below its start window, so from a the same name gives a1, although b is in
    // front of a.
    EXPECT_EQ(a->FindChild("x", -1), a1);
}

TEST_F(WindowTreeTest, EffectivelyEnabledNeedsEveryWindowUpToTheDialog) {
    TProbeWindow* panel = Probe(root, "panel", 0, 0, 100, 100);
    TProbeWindow* button = Probe(panel, "button", 0, 0, 10, 10);
    // Enabled by default like every new window, so the false answer below can only come from the
    // missing dialog.
    TWindow loose;
    struct Case {
        const char* what;
        uint32_t rootFlags, panelFlags, buttonFlags;
        bool enabled;
    };
    // The first row is the control; each other row clears one flag on the way from the button to
    // the dialog, so each level is shown to count by itself.
    const Case cases[] = {
        {"all enabled", kWindowEnabled, kWindowEnabled, kWindowEnabled, true},
        {"the window disabled", kWindowEnabled, kWindowEnabled, 0, false},
        {"a parent disabled", kWindowEnabled, 0, kWindowEnabled, false},
        {"the dialog disabled", 0, kWindowEnabled, kWindowEnabled, false},
    };
    for (const Case& c : cases) {
        root->SetFlags(c.rootFlags);
        panel->SetFlags(c.panelFlags);
        button->SetFlags(c.buttonFlags);
        EXPECT_EQ(button->IsEffectivelyEnabled(), c.enabled) << c.what;
    }
    // Outside any dialog nothing is enabled.
    EXPECT_FALSE(loose.IsEffectivelyEnabled());
}

TEST_F(WindowTreeTest, HitTestingFindsTheDeepestEnabledWindowUnderThePoint) {
    // In root's coordinates low covers 10 to 109, high 50 to 149, inner 60 to 79 (50 + 10, 20
    // wide) and hidden 10 to 49, on both axes. The points below are chosen on and beside these
    // edges.
    TProbeWindow* low = Probe(root, "low", 10, 10, 100, 100);
    TProbeWindow* high = Probe(root, "high", 50, 50, 100, 100);
    TProbeWindow* inner = Probe(high, "inner", 10, 10, 20, 20);
    TProbeWindow* hidden = Probe(low, "hidden", 0, 0, 40, 40);
    TProbeWindow* underHidden = Probe(hidden, "under hidden", 0, 0, 40, 40);
    // Only the parent is disabled. Its child covers the same area and stays enabled, so a hit on
    // low at 11,11 shows that the search skips the whole subtree, not just the disabled window.
    hidden->SetFlags(0);
    (void)underHidden;
    struct Case {
        int x, y;
        TWindow* hit;
    };
    const Case cases[] = {
        {5, 5, root},    {9, 10, root},    {10, 10, low},   // left and top edges are inside
        {11, 11, low},                                      // the disabled window hides its subtree
        {60, 60, inner}, {79, 79, inner},  {80, 80, high},  // right and bottom edges are outside
        {55, 55, high},  {149, 149, high}, {150, 150, root},
    };
    for (const Case& c : cases) {
        TWindow* hit = root->ChildFromPoint(TPoint{c.x, c.y}, -1);
        EXPECT_EQ(hit, c.hit) << c.x << "," << c.y << " hit " << (hit ? hit->GetName().CStr() : "null");
    }
    // The overlapping window added last is hit.
    EXPECT_EQ(root->ChildFromPoint(TPoint{100, 100}, -1), high);
    // A descent that reaches its depth limit finds nothing; above an empty spot the window
    // itself is the answer.
    EXPECT_EQ(root->ChildFromPoint(TPoint{5, 5}, 1), root);
    // The limit counts the start window too. With 1 the root is the last level allowed; high lies
    // under the point and would be level two, so the answer is null and not root.
    EXPECT_EQ(root->ChildFromPoint(TPoint{60, 60}, 1), nullptr);
    // Root, high and inner are the three levels needed here.
    EXPECT_EQ(root->ChildFromPoint(TPoint{60, 60}, 3), inner);
    EXPECT_EQ(root->ChildFromPoint(TPoint{60, 60}, 0), nullptr);
}

// Each step adds or takes off one window's own position: 100 + 20 = 120 and 50 + 30 = 80 for
// inner's corner. Root adds nothing to these sums.
TEST_F(WindowTreeTest, CoordinatesConvertThroughTheAncestors) {
    TProbeWindow* outer = Probe(root, "outer", 100, 50, 300, 300);
    TProbeWindow* inner = Probe(outer, "inner", 20, 30, 50, 50);
    const TRect global = inner->GetGlobalRect();
    EXPECT_EQ(global.left, 120);
    EXPECT_EQ(global.top, 80);
    EXPECT_EQ(global.right, 170);
    EXPECT_EQ(global.bottom, 130);
    TPoint p{5, 6};
    inner->LocalToGlobal(p);
    EXPECT_EQ(p.x, 125);
    EXPECT_EQ(p.y, 86);
    // This must bring p back to 5,6, or the next step could not give 25,36 (5 + 20, 6 + 30).
    inner->GlobalToLocal(p);
    inner->LocalToParent(p);
    EXPECT_EQ(p.x, 25);
    EXPECT_EQ(p.y, 36);
    inner->ParentToLocal(p);
    EXPECT_EQ(p.x, 5);
    // Positions and sizes from scripts stay in a range no sum over a tree can overflow.
    inner->SetPosition(2147483647, -2147483647 - 1);
    inner->SetSize(2147483647, 2147483647);
    // Taken as given, the position and the size would add up to far more than an int holds, and
    // the right edge could no longer be trusted to lie past the left.
    EXPECT_GT(inner->GetGlobalRect().right, inner->GetGlobalRect().left);
}

// Unlinks every child it visits.
class TUnlinkSpider : public TWindowSpider {
public:
    // The spider keeps a reference to the list, so the list must outlive it.
    TUnlinkSpider(TWindow* parent, std::vector<std::string>& seen) : mParent(parent), mSeen(seen) {}
    // Only direct children of mParent can be unlinked this way. True lets the walk go on to the
    // next window.
    bool Process(TWindow* window) override {
        mSeen.push_back(window->GetName().CStr());
        mParent->RemoveChild(window);
        // Once unlinked the window has no owner. Holding it here keeps it alive while the walk is
        // still running and deletes it with the spider.
        mRemoved.emplace_back(window);
        return true;
    }

private:
    TWindow* mParent;
    std::vector<std::string>& mSeen;
    std::vector<std::unique_ptr<TWindow>> mRemoved;
};

TEST_F(WindowTreeTest, WalksVisitInBothOrdersAndSurviveRemoval) {
    for (const char* name : {"first", "second", "third"}) Probe(root, name, 0, 0, 1, 1);
    std::vector<std::string> seen;
    {
        // The inner block ends the spider's life, and with it the removed windows, before the
        // checks. The names in seen are copies and stay valid.
        TUnlinkSpider spider(root, seen);
        root->Walk(spider, true);
    }
    // "first" was added first and so lies at the back of the list: with true the walk goes from
    // back to front. Each removal shifts the list under the walk, yet no child is skipped or
    // visited twice.
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_TRUE(root->GetChildren().empty());
}

TEST_F(WindowTreeTest, FitToChildrenOnlyGrows) {
    auto* box = new TWindow;
    root->AddChild(box, false);
    box->SetSize(50, 200);
    Probe(box, "a", 10, 10, 100, 20);
    Probe(box, "b", 0, 150, 20, 20);
    // The farthest right edge is a's, 10 + 100 = 110, which widens the box from 50. The lowest
    // bottom edge is b's, 150 + 20 = 170, less than the 200 the box already has, so the height
    // stays.
    box->FitToChildren();
    EXPECT_EQ(box->GetWidth(), 110);
    EXPECT_EQ(box->GetHeight(), 200);
    box->SetSize(500, 500);
    box->FitToChildren();
    EXPECT_EQ(box->GetWidth(), 500);
}

TEST_F(WindowTreeTest, IdsAreNeverReusedAndDeadWindowsAreNotFound) {
    auto* a = new TWindow;
    const int32_t id = a->GetId();
    EXPECT_EQ(TWindow::FindLive(id), a);
    EXPECT_EQ(a->GetIdString().Length(), 8);
    // The width of 8 pads with blanks on the left, not with zeros: an id of 26 would read as six
    // blanks and "1a".
    EXPECT_EQ(a->GetIdString(), TString::Format("%8x", static_cast<unsigned>(id)));
    delete a;
    EXPECT_EQ(TWindow::FindLive(id), nullptr);
    TWindow b;
    // b may well be given the memory a had, so only a fresh id can tell the two apart. An old id
    // must not lead to a new window.
    EXPECT_GT(b.GetId(), id);
}

TEST_F(WindowTreeTest, DeleteChildrenUnlinksNowAndDeletesAtTheNextEvent) {
    TProbeWindow* a = Probe(root, "a", 0, 0, 1, 1);
    Probe(a, "a child", 0, 0, 1, 1);
    Probe(root, "b", 0, 0, 1, 1);
    root->DeleteChildren();
    EXPECT_TRUE(root->GetChildren().empty());
    // Reading a is still allowed here, because the deletion waits for the next event. This is what
    // lets a window delete its siblings or itself from within a handler.
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_FALSE(calls.Has("a deleted"));
    manager->HandleEvent(MakeEvent(kEventActivate));
    EXPECT_TRUE(calls.Has("a deleted"));
    // The child was never unlinked by hand: it goes with its parent.
    EXPECT_TRUE(calls.Has("a child deleted"));
    EXPECT_TRUE(calls.Has("b deleted"));
}

TEST_F(WindowTreeTest, TimersRunOnTheDialogsClockUntilTheyEnd) {
    TModalWindow* dialog = PushDialog("dialog", 0, 0, 100, 100);
    TProbeWindow* ticker = Probe(dialog, "ticker", 0, 0, 10, 10);
    // The probe's OnTimer lets the timer go on after the first run and ends it with the second.
    ticker->timerRuns = 2;
    EXPECT_EQ(ticker->StartTimer(100, true, true, false), 100);
    // One short of the 100 asked for, so nothing may run yet; the single step after it makes the
    // timer due.
    time.Advance(99);
    Idle();
    EXPECT_EQ(calls.Count("ticker timer"), 0);
    time.Advance(1);
    Idle();
    EXPECT_EQ(calls.Count("ticker timer"), 1);
    // A dialog above pauses this one's clock: its timers wait.
    TModalWindow* above = PushDialog("above");
    time.Advance(500);
    Idle();
    EXPECT_EQ(calls.Count("ticker timer"), 1);
    manager->DoPopModal(above->GetIdString());
    // The dialog's clock stood at 100 while it was covered, and the 500 that passed meanwhile do
    // not count. These 100 bring it to 200, when the second run is due.
    time.Advance(100);
    Idle();
    EXPECT_EQ(calls.Count("ticker timer"), 2);  // its OnTimer answered false: the timer ends
    time.Advance(1000);
    Idle();
    EXPECT_EQ(calls.Count("ticker timer"), 2);
    // Started again, and stopped before it is due.
    ticker->timerRuns = 100;
    // With 100 runs allowed the timer would not end by itself, so the unchanged count below is
    // owed to StopTimer alone.
    ticker->StartTimer(10, true, true, false);
    ticker->StopTimer();
    time.Advance(100);
    Idle();
    EXPECT_EQ(calls.Count("ticker timer"), 2);
}

TEST_F(WindowTreeTest, ATimerNeedsADialogAndDiesWithItsWindow) {
    TWindow loose;
    // A timer needs a dialog's clock to run on. Without one StartTimer answers 0, where the call
    // in the test above answered 100.
    EXPECT_EQ(loose.StartTimer(10, true, true, false), 0);
    EXPECT_TRUE(log.Has("StartTimer: window '' lies in no modal window"));

    TModalWindow* dialog = PushDialog("dialog", 0, 0, 100, 100);
    TProbeWindow* ticker = Probe(dialog, "ticker", 0, 0, 10, 10);
    ticker->StartTimer(10, true, true, false);
    // The window leaves the dialog while its timer is still waiting there, so the timer has to
    // cope with a window that is both unlinked and deleted when it comes due.
    dialog->RemoveChild(ticker);
    manager->ScheduleDelete(ticker);
    time.Advance(20);
    Idle();  // deleted first, then the tasks run: the orphaned timer just ends
    EXPECT_TRUE(calls.Has("ticker deleted"));
    EXPECT_FALSE(calls.Has("ticker timer"));
}

}  // namespace
}  // namespace uitest
