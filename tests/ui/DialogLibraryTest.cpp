// The dialog library in scripted sessions through the real window script: colours, style
// chains, the steps of description tables, the message waits, pauses, script files and the
// dialog flows with their results.
#include <gtest/gtest.h>

#include "DialogSupport.h"

namespace uitest {
namespace {

// A script expression and what it gives, as text.
struct TEvalCase {
    // Lua source handed to Eval; nil and booleans are compared by their text, such as "nil" or
    // "true".
    const char* expression;
    const char* value;
};

class DialogLibraryTest : public DialogTest {
protected:
    // Uses EXPECT, not ASSERT, so one wrong case does not hide the ones after it; the expression
    // is printed because the values alone would not tell which case failed.
    void ExpectEvals(const std::vector<TEvalCase>& cases) {
        for (const TEvalCase& c : cases) EXPECT_EQ(Eval(c.expression), c.value) << c.expression;
    }
};

// Color divides each part by 255, so 51 gives 0.2. A missing or false alpha means opaque, while 0
// is kept, since zero counts as true in Lua. The last case compares identity: two equal calls give
// two tables, so changing one leaves the other alone.
TEST_F(DialogLibraryTest, ColoursAreNewTablesOfFractions) {
    ExpectEvals({
        {"table.concat(Color(255, 0, 0), ' ')", "1 0 0 1"},
        {"table.concat(Color(255, 255, 255, 0), ' ')", "1 1 1 0"},
        {"table.concat(Color(51, 102, 153, 255), ' ')", "0.2 0.4 0.6 1"},
        {"table.concat(Color(0, 0, 0, false), ' ')", "0 0 0 1"},
        {"table.concat(FColor(0.25, 0.5, 1), ' ')", "0.25 0.5 1 1"},
        {"table.concat(FColor(1, 1, 1, 0), ' ')", "1 1 1 0"},
        {"Color(1, 2, 3) ~= Color(1, 2, 3)", "true"},
    });
}

TEST_F(DialogLibraryTest, GetTagLooksAlongTheDefaultStyleOrTheTablesParents) {
    // Two separate chains: the default style runs top, then base, while t has a parent of its own
    // that is no part of that chain. Each key sits at one place, so the answer shows which chain
    // was searched.
    Run("base = { font = 'base font', off = 'from the style' }; top = { colour = 'red', parent = base };"
        "gCurrentDefaultStyle = top;"
        "t = { own = 'mine', off = false, parent = { inherited = 'from the parent' } }");
    ExpectEvals({
        {"GetTag(t, 'own')", "mine"},
        {"GetTag(t, 'colour')", "red"},
        {"GetTag(t, 'font')", "base font"},
        // false counts as missing
        {"GetTag(t, 'off')", "from the style"},
        // two arguments never follow the table's parent
        {"GetTag(t, 'inherited')", "nil"},
        {"GetTag(t, 'inherited', true)", "from the parent"},
        // following the parent leaves the default style out
        {"GetTag(t, 'colour', true)", "nil"},
        {"GetTag(t, 'inherited', false)", "nil"},
        {"GetTag({}, 'nothing')", "nil"},
    });
    // A style appended twice is its own parent; a lookup still ends.
    Run("loop = { looped = false }; gCurrentDefaultStyle = {}; AppendStyle(loop)(); AppendStyle(loop)()");
    // The second AppendStyle made the current default style, by then loop itself, the parent of
    // loop. Without a guard in GetTag, the search for a missing key would go round this ring for
    // ever.
    EXPECT_EQ(Eval("loop.parent == loop"), "true");
    EXPECT_EQ(Eval("GetTag({}, 'missing')"), "nil");
}

TEST_F(DialogLibraryTest, StyleStepsApplyToTheFollowingSiblingsAndEndWithTheirTable) {
    // Note returns a step that runs when the table being built reaches it, so each label records
    // the default style in force at that point, looked up through an empty table.
    Run("seen = ''; function Note(label) return function() seen = seen .. label .. '=' .. "
        "tostring(GetTag({}, 'k')) .. ' ' end end;"
        "first = { k = 'one' }; appended = { other = true };"
        "Window{ name = 'outer', w = 10, h = 10, Note('before'), SetStyle(first), Note('styled'),"
        "  Window{ name = 'inner', w = 5, h = 5, AppendStyle(appended), Note('appended') },"
        "  Note('afterInner') }();"
        "Note('afterOuter')()");
    // The appended style has no k and finds 'one' through its parent. The end of the inner table
    // brings back first, and the end of the outer table brings back the state with no style, hence
    // the closing nil.
    EXPECT_EQ(String("seen"), "before=nil styled=one appended=one afterInner=one afterOuter=nil ");
    EXPECT_EQ(Eval("appended.parent == first"), "true");
    // MakeDialog names the window being built and notes the table's type.
    EXPECT_NE(root->FindChild("inner", -1), nullptr);
    EXPECT_EQ(String("typename"), "Window");
}

TEST_F(DialogLibraryTest, DoWindowTakesTheGroupStartFromAPendingBeginGroupStep) {
    // The stated window asks for a group start in its table, with no BeginGroup step before it. In
    // the group, the step comes before two radio buttons, and the first one uses it up.
    Run("PushModal('radio'); stated = { name = 'stated', w = 10, h = 10, beginGroup = 1 }; Window(stated)();"
        "Group{ BeginGroup(), Button{ name = 'first', type = kRadio, w = 10, h = 10 },"
        "  Button{ name = 'second', type = kRadio, w = 10, h = 10 } }()");
    // The table's own value does not count: DoWindow replaces it.
    EXPECT_EQ(Number("gBeginGroup"), 0);
    // The replacement is written into the caller's own table, so a description table kept for
    // reuse does not come back unchanged.
    EXPECT_EQ(Eval("stated.beginGroup"), "0");
    TWindow* first = root->FindChild("first", -1);
    TWindow* second = root->FindChild("second", -1);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->HasFlag(kWindowGroupStart));
    EXPECT_FALSE(second->HasFlag(kWindowGroupStart));
    // A group makes no window of its own.
    EXPECT_EQ(first->GetParent(), manager->GetTopModal());
}

TEST_F(DialogLibraryTest, LayoutStepsDistributeFitAndSelectLayers) {
    // The function step runs while the panel is the current parent, so the distribution is
    // measured on its 300 x 200. Order matters in the tables too: FitToChildren stands after the
    // child it measures, and SelectLayer before the child it places.
    Run("Window{ name = 'panel', w = 300, h = 200,"
        "  function() xs = DistributeX(2); ys = DistributeY(3) end,"
        "  Window{ name = 'grown', w = 10, h = 10, Window{ x = 5, y = 8, w = 40, h = 30 }, FitToChildren() },"
        "  Button{ name = 'layered', w = 20, h = 20, SelectLayer(1), Window{ name = 'pressed only', w = 5, h = 5 } },"
        "  TextEdit{ name = 'entry', w = 50, h = 20 }, SetDefault('entry'), CustomCreator('anything') }()"
        "SetFocus('entry')");
    // N positions leave N + 1 equal gaps: 300 / 3 puts two at 100 and 200, and below 200 / 4 puts
    // three at 50, 100 and 150.
    EXPECT_EQ(Eval("xs[1] .. ' ' .. xs[2] .. ' ' .. table.getn(xs)"), "100 200 2");
    // The helpers leave globals behind: divisor holds the 3 of the later DistributeY call, while d
    // is still the table DistributeX returned. A script using these names for itself would collide
    // with them.
    EXPECT_EQ(Eval("divisor .. ' ' .. tostring(d == xs)"), "3 true");
    EXPECT_EQ(Eval("ys[1] .. ' ' .. ys[2] .. ' ' .. ys[3]"), "50 100 150");
    TWindow* grown = root->FindChild("grown", -1);
    // The child's far edges decide the size: 5 + 40 = 45 wide and 8 + 30 = 38 high, up from the
    // stated 10 x 10.
    EXPECT_EQ(grown->GetWidth(), 45);
    EXPECT_EQ(grown->GetHeight(), 38);
    auto* layered = Named<TButton>("layered");
    TWindow* pressedOnly = layered->FindChild("pressed only", 1);
    ASSERT_EQ(layered->GetLayer(1).size(), 1u);
    EXPECT_EQ(layered->GetLayer(1).front(), pressedOnly);
    EXPECT_EQ(manager->GetFocusWindow(), root->FindChild("entry", -1));
    // gParent is a plain stack for scripts, front first.
    Run("Push('a'); Push('b'); Pop(); top = gParent[1]; Pop(); empty = table.getn(gParent)");
    // Pop took 'b', the last one pushed, so 'a' moved back to index 1.
    EXPECT_EQ(String("top"), "a");
    EXPECT_EQ(Number("empty"), 0);
}

TEST_F(DialogLibraryTest, SetBitmapScalesByOneUnlessToldOtherwise) {
    Picture("pic.png", 20, 10, 0xFF0000FF);
    Run("Bitmap{ name = 'picture' }(); SetBitmap('picture', 'pic.png')");
    auto* picture = Named<TImage>("picture");
    // The bitmap was described without a size; it takes the 20 pixels of the picture, and the
    // factor 2 below makes them 40.
    EXPECT_EQ(picture->GetWidth(), 20);
    Run("SetBitmap('picture', 'pic.png', 2)");
    EXPECT_EQ(picture->GetWidth(), 40);
}

TEST_F(DialogLibraryTest, GetStringFillsMissingArgumentsWithEmptyTexts) {
    host.strings["greeting"] = "[%1%|%2%|%3%|%4%|%5%]";
    // Each placeholder must disappear even when its argument is left out; otherwise the raw %1%
    // marks would show up in the text.
    EXPECT_EQ(Eval("GetString('greeting')"), "[||||]");
    // false and nil both become empty without shifting the later arguments, and the number 4 is
    // turned into text.
    EXPECT_EQ(Eval("GetString('greeting', 'a', false, nil, 4, 'e')"), "[a|||4|e]");
    EXPECT_EQ(Eval("GetString('no such key')"), "#####");
}

// --- the message waits ---

TEST_F(DialogLibraryTest, WaitForMessageTakesTheQueueLastFirstThenWaitsAndRunsCommands) {
    // Both queues are filled before the session starts, so its first wait already finds messages
    // and a command there.
    Run("gMessageQueue = { CreateNamedMessage(kButtonPress, 'older'), CreateNamedMessage(kButtonPress, 'newer') };"
        "function Command() ran = (ran or 0) + 1; return 'result' .. ran end;"
        "table.insert(gCommandQueue, Command)");
    // The body runs on through a and b without suspending and stops at c, where the queue is
    // empty. The 'skipped' message is inserted after the time-out, so the timed wait cannot pick
    // it up.
    Session(
        "a = WaitForMessage().name; b = WaitForMessage().name;"
        "c = WaitForMessage().name; timedOut = tostring(WaitForMessage(50));"
        "table.insert(gMessageQueue, CreateNamedMessage(kButtonPress, 'skipped'));"
        "e = WaitForMessage(nil, true).name; left = table.getn(gMessageQueue)");
    EXPECT_EQ(String("a"), "newer");
    EXPECT_EQ(String("b"), "older");
    EXPECT_TRUE(IsNil("c"));
    Deliver(kButtonPress, "arrived");
    EXPECT_EQ(String("c"), "arrived");
    // The queued command ran with the message that came, its result kept.
    EXPECT_EQ(Number("ran"), 1);
    EXPECT_EQ(String("gYieldResult"), "result1");
    // 49 ms is one short of the 50 ms limit; the single millisecond after it reaches the limit,
    // and the wait returns nil.
    Pass(49);
    EXPECT_TRUE(IsNil("timedOut"));
    Pass(1);
    EXPECT_EQ(String("timedOut"), "nil");
    // skipQueue waits for a new message even with one queued.
    Deliver(kButtonPress, "fresh");
    EXPECT_EQ(String("e"), "fresh");
    // The message passed over is still queued: skipQueue ignores it but does not drop it.
    EXPECT_EQ(Number("left"), 1);
}

TEST_F(DialogLibraryTest, WaitForCloseMessageCountsACloseThatANestedWaitSaw) {
    // The inner dialog's flow waits for its own close, and the outer one closes first.
    Session(
        "outer = PushModal('outer'); inner = PushModal('inner');"
        "WaitForCloseMessage(inner); innerDone = true;"
        "WaitForCloseMessage(outer); outerDone = true");
    const std::string outer = String("outer");
    // This posts the announcement alone and pops no dialog, which lets the closes arrive in an
    // order of the test's choosing.
    Deliver(kModalClosed, outer);
    EXPECT_TRUE(IsNil("innerDone"));
    // The inner wait got a close that was not its own. It has to record it, or the later wait for
    // outer would hang on a message already used up.
    EXPECT_EQ(Eval("tostring(gClosedWindows[outer])"), "true");
    Deliver(kModalClosed, String("inner"));
    // The recorded close ends the outer wait at once, and the record goes.
    EXPECT_FALSE(IsNil("innerDone"));
    EXPECT_FALSE(IsNil("outerDone"));
    EXPECT_EQ(Eval("tostring(gClosedWindows[outer])"), "nil");
    // The outer wait finished from the record without taking a message, so the last message is
    // still the inner close.
    EXPECT_EQ(Eval("gLastMessage.name"), String("inner"));
}

TEST_F(DialogLibraryTest, FlushMessagesForgetsWhatIsWaiting) {
    Run("gMessageQueue = { CreateNamedMessage(kButtonPress, 'queued') };"
        "gCommandQueue = { function() commandRan = true end }");
    // FlushMessages suspends until a pass goes by, so what arrives in the meantime is dropped
    // along with what was queued before.
    Session("FlushMessages(); flushed = true; after = WaitForMessage().name");
    Deliver(kButtonPress, "during the flush");
    EXPECT_TRUE(IsNil("flushed"));
    Pass();
    EXPECT_FALSE(IsNil("flushed"));
    // Queued commands are discarded without being run.
    EXPECT_TRUE(IsNil("commandRan"));
    Deliver(kButtonPress, "later");
    // Neither 'queued' nor 'during the flush' turned up in the next wait.
    EXPECT_EQ(String("after"), "later");
}

TEST_F(DialogLibraryTest, PauseWaitsItsTimeAndPutsOtherMessagesBack) {
    Session("Pause(100); paused = GetTimer(); first = WaitForMessage().name; second = WaitForMessage().name");
    // The fake clock moves by explicit steps, so this still equals the time at which Pause began.
    const double start = Now();
    Deliver(kButtonPress, "one");
    Deliver(kPressAnyKey, "raw:a");  // without anyKeyBreaks a key is only another message
    Pass(60);
    EXPECT_TRUE(IsNil("paused"));
    Pass(40);
    EXPECT_EQ(Number("paused"), start + 100);
    // The messages put back are taken last first like any others in the queue, so the key, which
    // came second, is returned before 'one'.
    EXPECT_EQ(String("first"), "raw:a");
    EXPECT_EQ(String("second"), "one");
}

TEST_F(DialogLibraryTest, PauseWithAnyKeyBreaksEndsOnAKeyOrAClick) {
    Run("PushModal('pause')");
    // The counts are taken after the second pause, so 'meanwhile' must have been put back by both.
    Session(
        "Pause(1000, true); keyAt = GetTimer(); Pause(1000, true); clickAt = GetTimer();"
        "left = table.getn(gMessageQueue); kept = gMessageQueue[1].name");
    const double start = Now();
    Deliver(kButtonPress, "meanwhile");
    Pass(10);
    // Of the three events sent, the key-down is the one that turns into a press-any-key message
    // when no window takes it.
    PressKey('a');
    EXPECT_EQ(Number("keyAt"), start + 10);
    Pass(10);
    Send(kEventMouseDown, 50, 50);
    Send(kEventMouseUp, 50, 50);
    // The click ends the pause through its mouse-up, 10 ms after the key and far short of the 1000
    // ms asked for.
    EXPECT_EQ(Number("clickAt"), start + 20);
    // The key's own message was taken; the other stays for the next wait.
    EXPECT_EQ(Number("left"), 1);
    EXPECT_EQ(String("kept"), "meanwhile");
}

TEST_F(DialogLibraryTest, YieldLetsOnePassGoBy) {
    // Each Yield needs a pass of its own; a single pass must not carry the script through both.
    Session("Yield(); once = true; Yield(); twice = true");
    EXPECT_TRUE(IsNil("once"));
    Pass();
    EXPECT_FALSE(IsNil("once"));
    EXPECT_TRUE(IsNil("twice"));
    Pass();
    EXPECT_FALSE(IsNil("twice"));
}

// --- script files ---

TEST_F(DialogLibraryTest, ReadFileRunsAFileThatWaitsForMessagesAndReturnsItsResults) {
    // The wait is inside the file, so ReadFile has to run it in the caller's coroutine: the
    // message resumes the file first, then the session with both results.
    File("flows/wait.lua", "local m = WaitForMessage(); heard = m.name; return 'done', 42");
    Session("a, b = ReadFile('flows/wait.lua')");
    EXPECT_TRUE(IsNil("a"));
    Deliver(kButtonPress, "go");
    EXPECT_EQ(String("heard"), "go");
    EXPECT_EQ(String("a"), "done");
    EXPECT_EQ(Number("b"), 42);
    // The missing first letter lets the search match both "Error" and "error".
    EXPECT_FALSE(mLog.Has("rror"));
}

TEST_F(DialogLibraryTest, AFileThatDoesNotLoadRaisesItsErrorInTheCaller) {
    File("flows/broken.lua", "this is not lua");
    struct Case {
        const char* file;
        const char* inMessage;
    };
    const Case cases[] = {{"flows/missing.lua", "flows/missing.lua"}, {"flows/broken.lua", "broken.lua:1"}};
    for (const Case& c : cases) {
        // pcall shows that the failure is raised as a Lua error and not returned as a nil the
        // caller could overlook.
        Run(std::string("ok, message = pcall(ReadFile, '") + c.file + "'); okText = tostring(ok)");
        EXPECT_EQ(String("okText"), "false") << c.file;
        EXPECT_NE(String("message").find(c.inMessage), std::string::npos) << String("message");
    }
}

// --- dialog flows ---

constexpr char kAskDialog[] =
    "Button{ name = 'yes', x = 10, y = 10, w = 60, h = 20, command = function() CloseWindow('accepted') end }()"
    "Button{ name = 'no', x = 80, y = 10, w = 60, h = 20, close = true }()";

TEST_F(DialogLibraryTest, DoModalReturnsWhatTheDialogPassedToModalReturn) {
    File("dialogs/ask.lua", kAskDialog);
    // Each DoModal suspends the session until its dialog is gone, and the dialog is named after
    // its script, which is how the test recognises it.
    Session("first = DoModal('dialogs/ask.lua'); second = DoModal('dialogs/ask.lua'); done = true");
    ASSERT_EQ(TopName(), "dialogs/ask.lua");
    Click("yes");
    Settle();
    EXPECT_EQ(String("first"), "accepted");
    // The value is cleared once handed over, so a dialog that closes without a result cannot
    // return the one before it.
    EXPECT_TRUE(IsNil("gReturnValue"));
    // The session went straight on to its second call while the first dialog was settling, so the
    // same script is open again.
    ASSERT_EQ(TopName(), "dialogs/ask.lua");
    Click("no");  // a close button's result is its name
    Settle();
    EXPECT_EQ(String("second"), "no");
    EXPECT_FALSE(IsNil("done"));
    EXPECT_EQ(manager->GetTopModal(), root);
}

TEST_F(DialogLibraryTest, ADialogOpensFromAButtonsCommandAndItsResultComesBackThere) {
    File("dialogs/ask.lua", kAskDialog);
    Run("Button{ name = 'open', x = 0, y = 0, w = 40, h = 20,"
        "  command = function() answer = DoModal('dialogs/ask.lua'); return 'opened' end }()");
    // The button's command runs inside this loop's wait, in its coroutine, which is what allows
    // DoModal to suspend within a command. A wait may return nil, hence the check before the name.
    Session("while true do local m = WaitForMessage(); got = m and m.name end");
    Click("open");
    ASSERT_EQ(TopName(), "dialogs/ask.lua");
    Click("yes");
    Settle();
    EXPECT_EQ(String("answer"), "accepted");
    // The command's own result is stored once the command finishes, after the dialog has closed.
    EXPECT_EQ(String("gYieldResult"), "opened");
    EXPECT_EQ(manager->GetTopModal(), root);
    // Back in the main loop.
    Deliver(kButtonPress, "still listening");
    EXPECT_EQ(String("got"), "still listening");
}

TEST_F(DialogLibraryTest, DoMainWindowRunsUntilItsWindowIsGone) {
    // Larger than the screen: the window grows to fit it.
    File("screens/main.lua", "Window{ name = 'content', w = 300, h = 150 }()");
    Session("DoMainWindow('screens/main.lua'); mainDone = true");
    ASSERT_EQ(TopName(), "screens/main.lua");
    EXPECT_EQ(manager->GetTopModal()->GetWidth(), 300);
    EXPECT_EQ(manager->GetTopModal()->GetHeight(), 150);
    // A dialog above it raises the depth; messages only go by.
    Run("PushModal('above')");
    Deliver(kButtonPress, "first");
    manager->DoPopModal("above");
    Settle();
    EXPECT_TRUE(IsNil("mainDone"));
    // The close of 'above' did reach the loop, yet it did not end it: the main window itself has
    // to be gone.
    EXPECT_EQ(Eval("gLastMessage.type"), std::to_string(kModalClosed));
    manager->DoPopModal("screens/main.lua");
    Settle();
    EXPECT_FALSE(IsNil("mainDone"));
}

TEST_F(DialogLibraryTest, DisplayDialogHandsItsTableToTheDialogsScript) {
    File("dialogs/table.lua",
         "Button{ name = 'double', w = 40, h = 20, command = function() CloseWindow(gDialogTable.value * 2) end }()");
    // The first array entry is the script; the named fields are data the script reads from
    // gDialogTable, so 21 comes back doubled as 42.
    Session("result = DisplayDialog({ 'dialogs/table.lua', value = 21 })");
    ASSERT_EQ(TopName(), "dialogs/table.lua");
    Click("double");
    Settle();
    EXPECT_EQ(Number("result"), 42);
}

TEST_F(DialogLibraryTest, DisplayDialogWithoutAScriptOnlySaysSo) {
    // Replaces the library's debug output with a recorder, so the message can be compared word for
    // word.
    Run("said = ''; function DebugOut(text) said = said .. text .. ';' end");
    for (const char* table : {"{}", "{ '' }", "{ false }"}) {
        // The inner parentheses cut the call to exactly one value; tostring raises an error when
        // it gets no argument at all, as from a function that returns nothing.
        Run(std::string("said = ''; r = tostring((DisplayDialog(") + table + ")))");
        EXPECT_EQ(String("said"), "DisplayDialog called with empty script; aborting;") << table;
        EXPECT_EQ(String("r"), "nil");
        EXPECT_EQ(manager->GetTopModal(), root) << table;
    }
}

TEST_F(DialogLibraryTest, SwapToModalReplacesTheTopDialogsContentsAndPopModalClosesIt) {
    File("dialogs/a.lua", "Window{ name = 'a', w = 100, h = 60 }()");
    File("dialogs/b.lua", "Window{ name = 'b', w = 30, h = 20 }()");
    // None of these steps waits for a message, so they run without a session. The dialog is first
    // fitted to a's 100 x 60, which makes the later 30 x 20 prove that the swap also shrinks it.
    Run("id = PushModal('swapped'); ReadFile('dialogs/a.lua'); DoFitToChildren(); SwapToModal('dialogs/b.lua')");
    TWindow* dialog = manager->GetTopModal();
    EXPECT_EQ(dialog->FindChild("a", -1), nullptr);
    EXPECT_NE(dialog->FindChild("b", -1), nullptr);
    EXPECT_EQ(dialog->GetWidth(), 30);
    EXPECT_EQ(dialog->GetHeight(), 20);
    // No passes are needed here: the dialog is off the stack as soon as PopModal returns.
    Run("PopModal(id)");
    EXPECT_EQ(manager->GetTopModal(), root);
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

// Three labels spread over a panel by DistributeX, in colours from Color and FColor through
// styles, the middle one restyled by an appended style, and a picture placed by SetBitmap.
TEST_F(DialogLibraryTest, LabelsSpreadAndStyledByTheHelpers) {
    // A disc of radius 10 around the middle of a 24 x 24 picture; the pixels outside it are all
    // zero, alpha included, so the panel should show through at the corners.
    Painted("badge.png", 24, 24, [](int x, int y) {
        const int dx = x - 12, dy = y - 12;
        return dx * dx + dy * dy < 100 ? 0xE5483EFF : 0x00000000;
    });
    // The style supplies y, w, h and flags, so each label states its x and text; subtracting 35,
    // half of the 70 width, centres it on its column. The appended style changes the font for the
    // middle label, and the end of its Group gives the right one the first font again. The badge
    // at 108 with width 24 has its middle at 120, half of the panel's 240.
    Run("PushModal('layout');"
        "Window{ name = 'panel', w = 240, h = 120 }();"
        "local xs = DistributeX(3);"
        "Group{ SetStyle({ font = { '__DEFAULT', 14, Color(255, 220, 120) }, y = 20, w = 70, h = 20, flags = 1 }),"
        "  Text{ x = xs[1] - 35, label = 'left' },"
        "  Group{ AppendStyle({ font = { '__DEFAULT', 18, FColor(0.4, 0.8, 1) } }),"
        "    Text{ x = xs[2] - 35, label = 'middle' } },"
        "  Text{ x = xs[3] - 35, label = 'right' } }();"
        "Bitmap{ name = 'badge', x = 108, y = 70, alpha = true }();"
        "SetBitmap('badge', 'badge.png')");
    // Position, colour and font of the whole layout are checked in one comparison, so an intended
    // change to any of them needs a new reference image.
    ExpectGoldenImage("dialog_layout", Frame(), kWidth, kHeight);
}

}  // namespace
}  // namespace uitest
