// Scripted sessions through the real window script and its dialog library: dialogs built from
// description tables, the coroutine waiting for messages, commands that open and close
// dialogs from inside a message, windows destroyed while their own handler runs, and script
// errors that leave the program running.
#include <gtest/gtest.h>

#include "ScriptSupport.h"
#include "ui/MessageGlue.h"
#include "ui/WindowBinding.h"

namespace uitest {
namespace {

// The main script's shape: wait for messages forever, noting each one.
constexpr char kMessageLoop[] =
    "return function() while true do local m = WaitForMessage(gTimeout); count = (count or 0) + 1; "
    "got = m and (m.type .. ' ' .. m.name) or 'nothing' end end";

class WindowScriptTest : public ScriptSessionTest {
protected:
    // Read from outside: a string run now would go through the waiting coroutine.
    bool QueueIsEmpty() {
        lua_pushstring(L, "gMessageQueue");
        lua_gettable(L, LUA_GLOBALSINDEX);
        lua_rawgeti(L, -1, 1);
        const bool empty = lua_isnil(L, -1);
        lua_pop(L, 2);
        return empty;
    }
};

TEST_F(WindowScriptTest, ADialogIsBuiltFromItsDescriptionTable) {
    Run("PushModal('dialog')");
    Run("Window{ name = 'panel', x = 10, y = 20, w = 100, h = 50,"
        "  Window{ name = 'inner', x = 80000, y = 5, w = 10, h = 10 },"
        "  Window{ name = 'other', x = -20, y = 5, w = 10, h = 10 } }()"
        "after = gDialogWidth .. 'x' .. gDialogHeight");
    TWindow* dialog = manager->GetTopModal();
    ASSERT_EQ(dialog->GetName(), "dialog");
    TWindow* panel = dialog->FindChild("panel", 1);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetRect().left, 10);
    EXPECT_EQ(panel->GetRect().top, 20);
    TWindow* inner = panel->FindChild("inner", 1);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetRect().left, 45);
    EXPECT_EQ(panel->FindChild("other", 1)->GetRect().left, 80);
    EXPECT_EQ(String("after"), "10x10");  // the size of the last window created
    // Building is over: the dialog is the current parent again.
    EXPECT_EQ(script->GetCurrentParent(), dialog);
    // An unknown type creates nothing and raises nothing.
    Run("GenericCreate({ typename = 'Nothing', name = 'nothing' }); GenericCreate(5); unknownDone = true");
    EXPECT_EQ(dialog->FindChild("nothing", -1), nullptr);
    EXPECT_FALSE(IsNil("unknownDone"));
    EXPECT_FALSE(log.Has("Lua error"));
}

int gFactoryUsed = 0;
TWindow* gMadeBy = nullptr;
TWindow* MakeWindowBy(int factory) {
    gFactoryUsed = factory;
    return gMadeBy = new TWindow;
}

TEST_F(WindowScriptTest, RegisteringAClassAgainReplacesItsFactory) {
    manager->AddWindowType("Thing", [] { return MakeWindowBy(1); });
    manager->AddWindowType("Thing", [] { return MakeWindowBy(2); });
    Run("Thing{ name = 'thing', w = 5, h = 5 }()");
    EXPECT_EQ(gFactoryUsed, 2);
    ASSERT_NE(gMadeBy, nullptr);
    EXPECT_EQ(gMadeBy->GetParent(), root);
    EXPECT_EQ(root->FindChild("thing", 1), gMadeBy);
}

TEST_F(WindowScriptTest, TheCoroutineWaitsForMessagesNoWindowTakes) {
    // Delivered before the coroutine waits: queued for it, last in first out.
    Deliver(kButtonPress, "early");
    Deliver(kButtonPress, "earlier");
    Run(kMessageLoop);
    EXPECT_EQ(script->GetWaitState(), TWindowScript::kWaitingForMessage);
    // It took both before it had to wait.
    EXPECT_EQ(String("got"), "3 early");
    EXPECT_EQ(Number("count"), 2);
    EXPECT_TRUE(QueueIsEmpty());
    // While it waits, a message resumes it at once.
    Deliver(kButtonPress, "now");
    EXPECT_EQ(String("got"), "3 now");
    EXPECT_EQ(Number("count"), 3);
    // Without a time-out nothing else wakes it.
    for (int i = 0; i < 5; ++i) {
        time.Advance(1000);
        Pump();
    }
    EXPECT_EQ(Number("count"), 3);
    EXPECT_EQ(lua_gettop(L), 0);
}

// Nothing uses the value a wait yields, but an "__index" of the globals sees it read.
TEST_F(WindowScriptTest, EveryWaitReadsTheYieldResultThroughAnIndexOfTheGlobals) {
    Run("reads = 0; setmetatable(_G, { __index = function(t, k) if k == 'gYieldResult' then "
        "reads = reads + 1 end end })");
    Run(kMessageLoop);
    EXPECT_EQ(Number("reads"), 1);
    Deliver(kButtonPress, "now");
    EXPECT_EQ(String("got"), "3 now");
    EXPECT_EQ(Number("reads"), 2);
    // Without the metatable (taken away inside the coroutine, before its next wait) the waits
    // go on alike, and nothing more is seen.
    Run("setmetatable(_G, nil)");
    for (const char* name : {"later", "last"}) {
        Deliver(kButtonPress, name);
        EXPECT_EQ(String("got"), std::string("3 ") + name);
    }
    EXPECT_EQ(Number("reads"), 2);
}

TEST_F(WindowScriptTest, AWaitWithATimeOutEndsWithNothing) {
    Run("gTimeout = 100");
    Run(kMessageLoop);
    time.Advance(99);
    Pump();
    EXPECT_TRUE(IsNil("count"));
    time.Advance(1);
    Pump();
    EXPECT_EQ(String("got"), "nothing");
    // A message before the next time-out still comes through.
    time.Advance(40);
    Deliver(kButtonPress, "in time");
    EXPECT_EQ(String("got"), "3 in time");
    EXPECT_EQ(Number("count"), 2);
}

TEST_F(WindowScriptTest, MessagesFromScriptsAreCheckedAndComeBackAsTheScriptMadeThem) {
    Run("mine = CreateNamedMessage(kButtonPress, 'mine'); mine2 = mine");
    Run("PostMessage(5); PostMessage({}); PostMessage(nil); PostMessage('text'); PostMessage(mine)");
    EXPECT_EQ(CountInLog(log, "PostMessage: the argument is not a message"), 4);
    ASSERT_EQ(Queued(), std::vector<std::string>{"3 mine"});
    // The queued copy keeps the script's message alive; the script may drop its own names.
    Run("mine = nil; collectgarbage()");
    Run("return function() back = WaitForMessage(); same = rawequal(back, mine2) end");
    manager->ProcessMessages();
    Run("sameText = tostring(same)");
    EXPECT_EQ(String("sameText"), "true");
    // Fields of a message, and nothing else.
    Run("t = back.type; n = back.name; x = back.other");
    EXPECT_EQ(Number("t"), kButtonPress);
    EXPECT_EQ(String("n"), "mine");
    EXPECT_TRUE(IsNil("x"));
    // The collection handler is out of the script's reach.
    Run("mt = getmetatable(back)");
    EXPECT_EQ(String("mt"), "message");
}

// A message that counts its deletions; the count outlives the test, since the messages a script
// keeps go with the script when the fixture ends.
int gCountedDeletions = 0;
class TCountedMessage : public TMessage {
public:
    TCountedMessage() : TMessage(kButtonPress, "counted", nullptr) {}
    ~TCountedMessage() override { ++gCountedDeletions; }
};

TEST_F(WindowScriptTest, DeliveredMessagesAreDeletedOnceTheScriptLetsGoOfThem) {
    // The script keeps the first few it gets and lets the others go.
    Run("kept = {}; return function() while true do local m = WaitForMessage(); "
        "if table.getn(kept) < 10 then table.insert(kept, m) end; got = m.type .. ' ' .. m.name end end");
    constexpr int kMessages = 20000;
    gCountedDeletions = 0;
    for (int i = 0; i < kMessages; ++i) {
        manager->PostMessage(new TCountedMessage);
        manager->ProcessMessages();
    }
    EXPECT_EQ(String("got"), "3 counted");
    // Deleted as the collector goes: the script never holds many at a time.
    EXPECT_GT(gCountedDeletions, kMessages / 2);
    lua_setgcthreshold(L, 0);
    EXPECT_EQ(gCountedDeletions, kMessages - 10);
    // The ones it kept are whole.
    lua_pushstring(L, "kept");
    lua_gettable(L, LUA_GLOBALSINDEX);
    for (int i = 1; i <= 10; ++i) {
        lua_rawgeti(L, -1, i);
        TMessage* message = ToMessageRef(L, -1);
        ASSERT_NE(message, nullptr) << i;
        EXPECT_EQ(message->GetName(), "counted");
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

TEST_F(WindowScriptTest, AScriptMessageOfferedToTheFocusWindowIsDeletedOnce) {
    TModalWindow* dialog = PushDialog("dialog");
    TProbeWindow* focus = Probe(dialog, "focus", 0, 0, 10, 10);
    focus->takesMessages = true;
    dialog->SetFocus(focus);
    Run("m = CreateNamedMessage(kButtonPress, 'to focus'); PostMessage(m)");
    manager->SetFocusWindow(dialog);
    manager->ProcessMessages();
    EXPECT_TRUE(calls.Has("focus message 3 to focus"));
    Run("still = m.name; m = nil; collectgarbage()");
    EXPECT_EQ(String("still"), "to focus");
}

TEST_F(WindowScriptTest, PostMessageToParentAimsBelowTheTopDialog) {
    // The message goes to the window below the dialog (the root), which offers it to its focus.
    TProbeWindow* below = Probe(root, "below", 0, 0, 10, 10);
    below->takesMessages = true;
    root->SetFocus(below);
    TModalWindow* dialog = PushDialog("dialog");
    TProbeWindow* inDialog = Probe(dialog, "in dialog", 0, 0, 10, 10);
    inDialog->takesMessages = true;
    dialog->SetFocus(inDialog);
    calls.Clear();
    Run("PostMessageToParent(CreateNamedMessage(kButtonPress, 'up'))");
    manager->ProcessMessages();
    EXPECT_EQ(calls.lines, std::vector<std::string>{"below message 3 up"});
}

// A window whose click hands a script command to the script, as a button's command does.
class TCommandWindow : public TWindow {
public:
    TCommandWindow(lua_State* state, const char* code) {
        lua_pushstring(state, code);
        lua_gettable(state, LUA_GLOBALSINDEX);
        mCommand = std::make_unique<TLuaFunction>(state);
        SetSize(100, 100);
    }
    bool OnMouseDown(TPoint) override {
        TWindowManager::GetInstance()->DeliverToScript(
            new TMessage(kLuaAction, TString("LuaAction:") + GetName(), nullptr), mCommand.get());
        ++clicks;
        return true;
    }
    int clicks = 0;

private:
    std::unique_ptr<TLuaFunction> mCommand;
};

TEST_F(WindowScriptTest, ACommandOpensAndClosesADialogFromInsideAMessage) {
    Run("function OpenSub() subId = PushModal('sub'); WaitForCloseMessage(subId); closed = true end");
    auto* button = new TCommandWindow(L, "OpenSub");
    button->SetName("button");
    root->AddChild(button, false);
    Run(kMessageLoop);
    manager->HandleEvent(MakeEvent(kEventMouseDown, 5, 5));
    // The command runs inside the coroutine and waits there, in the dialog it opened.
    ASSERT_EQ(manager->GetTopModal()->GetName(), "sub");
    EXPECT_TRUE(IsNil("closed"));
    EXPECT_EQ(script->GetWaitState(), TWindowScript::kWaitingForMessage);
    Run("PostMessage(CreateNamedMessage(kCloseWindow, subId))");
    Pump();  // the close pops the dialog
    Pump();  // its deletion announces it, and the wait ends
    EXPECT_FALSE(IsNil("closed"));
    EXPECT_EQ(manager->GetTopModal(), root);
    EXPECT_EQ(script->GetCurrentParent(), root);
    EXPECT_EQ(String("got"), "8 LuaAction:button");
    // The coroutine is back in the main loop: the next message reaches it.
    Deliver(kButtonPress, "after");
    EXPECT_EQ(String("got"), "3 after");
    EXPECT_FALSE(log.Has("rror"));
}

TEST_F(WindowScriptTest, AWindowDestroyedByItsOwnCommandLivesUntilTheNextEvent) {
    Run("function Vanish() DestroyWindow('button') end");
    auto* button = new TCommandWindow(L, "Vanish");
    button->SetName("button");
    root->AddChild(button, false);
    Run(kMessageLoop);
    manager->HandleEvent(MakeEvent(kEventMouseDown, 5, 5));
    EXPECT_EQ(button->clicks, 1);  // the handler went on after the script had run
    EXPECT_EQ(root->FindChild("button", -1), nullptr);
    EXPECT_TRUE(manager->IsScheduledForDeletion(button));
    Pump();
    EXPECT_FALSE(manager->IsScheduledForDeletion(button));
}

TEST_F(WindowScriptTest, AScriptErrorInACommandIsLoggedAndTheProgramGoesOn) {
    Run("function Broken() local t = nil; return t.field end");
    auto* button = new TCommandWindow(L, "Broken");
    root->AddChild(button, false);
    Run(kMessageLoop);
    manager->HandleEvent(MakeEvent(kEventMouseDown, 5, 5));
    EXPECT_TRUE(log.Has("lua_resume ERROR"));
    EXPECT_EQ(script->GetWaitState(), TWindowScript::kResumeFailed);
    // The coroutine has ended: later messages are dropped (logged once), not queued for ever.
    for (int i = 0; i < 3; ++i) Deliver(kButtonPress, "unheard");
    EXPECT_EQ(CountInLog(log, "messages for it are dropped"), 1);
    EXPECT_TRUE(QueueIsEmpty());
    manager->HandleEvent(MakeEvent(kEventMouseDown, 5, 5));
    Pump();
    EXPECT_EQ(button->clicks, 2);
}

// A script that waits outside the coroutine (run as a plain string, or as a command while the
// coroutine is elsewhere) can get no message: the wait ends the script with an error instead
// of spinning for ever, and the log says why once, however often scripts try.
TEST_F(WindowScriptTest, AWaitOutsideTheCoroutineStopsTheScriptAndIsLoggedOnce) {
    const char* kLine = "called outside the window script's coroutine";
    Run("while true do WaitForMessage() end");
    EXPECT_TRUE(log.Has("a wait for messages outside"));
    Run("for i = 1, 1000 do pcall(WaitForMessage, 5) end; survived = true");
    EXPECT_FALSE(IsNil("survived"));
    Run("function Wait() local m = WaitForMessage(); waited = true end");
    auto* button = new TCommandWindow(L, "Wait");
    root->AddChild(button, false);
    Run("return function() Yield(); WaitForMessage() end");
    manager->HandleEvent(MakeEvent(kEventMouseDown, 5, 5));
    EXPECT_TRUE(IsNil("waited"));
    EXPECT_EQ(CountInLog(log, kLine), 1);
    // The coroutine itself still waits as it should.
    Pump();
    EXPECT_EQ(script->GetWaitState(), TWindowScript::kWaitingForMessage);
}

TEST_F(WindowScriptTest, AYieldAfterAWaitLetsOnePassGoBy) {
    Run("return function() first = WaitForMessage(); Yield(); afterYield = true; second = WaitForMessage() end");
    Deliver(kButtonPress, "one");
    EXPECT_TRUE(IsNil("afterYield"));
    EXPECT_EQ(script->GetWaitState(), TWindowScript::kRunning);
    // While it is in that yield, a message is not for it (a command still runs).
    Run("function Note() noted = true end");
    auto* button = new TCommandWindow(L, "Note");
    root->AddChild(button, false);
    manager->HandleEvent(MakeEvent(kEventMouseDown, 5, 5));
    EXPECT_FALSE(IsNil("noted"));
    Pump();
    EXPECT_FALSE(IsNil("afterYield"));
    EXPECT_TRUE(IsNil("second"));
    EXPECT_EQ(script->GetWaitState(), TWindowScript::kWaitingForMessage);
    Deliver(kButtonPress, "two");
    EXPECT_FALSE(IsNil("second"));
}

TEST_F(WindowScriptTest, AStringRunInAWindowWhileTheScriptWaitsRunsInsideTheCoroutine) {
    TProbeWindow* game = Probe(root, "game", 0, 0, 100, 100);
    Run(kMessageLoop);
    manager->DoLuaStringInWindow(game,
                                 "parentName = 'x'; local id = PushModal('pause'); WaitForCloseMessage(id); "
                                 "resumed = true");
    ASSERT_EQ(manager->GetTopModal()->GetName(), "pause");
    EXPECT_TRUE(IsNil("resumed"));
    manager->DoPopModal("pause");
    Pump();
    EXPECT_FALSE(IsNil("resumed"));
    EXPECT_FALSE(log.Has("rror"));
}

TEST_F(WindowScriptTest, TheCreationParentStackAndTheFunctionsThatUseIt) {
    Run("id = PushModal('dialog'); depth = GetWindowDepth(); close = CreateCloseMessage().name");
    TWindow* dialog = manager->GetTopModal();
    EXPECT_EQ(String("id"), dialog->GetIdString().CStr());
    EXPECT_EQ(String("close"), dialog->GetIdString().CStr());
    EXPECT_EQ(Number("depth"), 2);
    Run("PopWindow(); PopWindow(); SetWindowName('renamed')");  // the last parent stays
    EXPECT_EQ(dialog->GetName(), "renamed");
    // With no parent at all (a test's manager without dialogs) the functions do nothing and
    // say so once.
    manager->PopModal();
    manager->PopModal();
    EXPECT_EQ(script->GetCurrentParent(), nullptr);
    Run("SetWindowName('x'); DoFitToChildren(); DestroyWindow('x'); RealSetFocus('x'); "
        "GenericCreate({ typename = 'Window' }); noParentDone = true");
    EXPECT_FALSE(IsNil("noParentDone"));
    EXPECT_EQ(CountInLog(log, "no window is being built"), 1);
    Run("depth = GetWindowDepth()");
    EXPECT_EQ(Number("depth"), 0);
}

TEST_F(WindowScriptTest, TheApplicationsServicesReachScripts) {
    host.config["cheatmode"] = "1";
    host.config["zero"] = "0";
    host.strings["hello"] = "Hello %1%!";
    time.Set(4321);
    Run("c = GetConfig('cheatmode'); on = IsEnabled('cheatmode'); off = IsEnabled('zero'); "
        "missing = GetConfig('nothing'); t = GetTimer(); s = _GetString('hello', 'you', '', '', '', ''); "
        "copied = StringToClipboard('copy me')");
    EXPECT_EQ(String("c"), "1");
    EXPECT_EQ(String("missing"), "");
    EXPECT_EQ(Number("t"), 4321);
    EXPECT_EQ(String("s"), "Hello you!");
    EXPECT_EQ(host.clipboard, "copy me");
    Run("onText = tostring(on) .. tostring(off) .. tostring(copied)");
    EXPECT_EQ(String("onText"), "truefalsetrue");
    // Without a movie player no movie starts.
    Run("movie = StartMovie('intro.swf', false, false); playing = IsMoviePlaying(); empty = StartMovie('', 0, 0); "
        "StopMovie(); moviesText = tostring(movie) .. tostring(playing) .. tostring(empty)");
    EXPECT_EQ(String("moviesText"), "falsefalsefalse");
}

TEST_F(WindowScriptTest, EnableWindowSearchesUpTheStack) {
    TProbeWindow* below = Probe(root, "below", 0, 0, 10, 10);
    PushDialog("dialog");
    Run("found = EnableWindow('below', false); none = EnableWindow('nobody', true)");
    EXPECT_FALSE(below->HasFlag(kWindowEnabled));
    Run("text = tostring(found) .. tostring(none)");
    EXPECT_EQ(String("text"), "truefalse");
    Run("EnableWindow('below', true)");
    EXPECT_TRUE(below->HasFlag(kWindowEnabled));
}

// A screen with a script function bound to it, as the game's screens have.
class TBoundWindow : public TWindow {
public:
    int Add(int n) { return total += n; }
    int total = 0;
};

TEST_F(WindowScriptTest, AFunctionBoundToAWindowDoesNothingOnceTheWindowIsGone) {
    auto* bound = new TBoundWindow;
    root->AddChild(bound, false);
    RegisterWindowMethod(L, "AddToScreen", bound, &TBoundWindow::Add);
    Run("a = AddToScreen(5); b = AddToScreen(2)");
    EXPECT_EQ(Number("b"), 7);
    root->RemoveChild(bound);
    manager->ScheduleDelete(bound);
    Pump();
    Run("c = AddToScreen(1)");
    EXPECT_TRUE(IsNil("c"));
    EXPECT_TRUE(log.Has("which is gone"));
}

}  // namespace
}  // namespace uitest

namespace uitest {
namespace {

TEST_F(WindowScriptTest, SetPositionPlacesANamedWindowByThePositionCodes) {
    Run("Window{ name = 'panel', x = 40, y = 40, w = 200, h = 100, Window{ name = 'inner', w = 20, h = 10 } }()");
    Run("SetPosition('inner', 80000, -10); SetPosition('nobody', 1, 1)");
    TWindow* inner = root->FindChild("inner", -1);
    EXPECT_EQ(inner->GetRect().left, 90);  // centred in its parent
    EXPECT_EQ(inner->GetRect().top, 90);   // back from the bottom
}

TEST_F(WindowScriptTest, ClearModalChildrenEmptiesTheTopDialog) {
    Run("PushModal('dialog'); Window{ name = 'a', w = 10, h = 10 }(); Window{ name = 'b', w = 10, h = 10 }()");
    auto* dialog = static_cast<TModalWindow*>(manager->GetTopModal());
    TProbeWindow* ticker = Probe(dialog, "ticker", 0, 0, 1, 1);
    ticker->StartTimer(10, true, true, false);
    Run("ClearModalChildren()");
    EXPECT_TRUE(dialog->GetChildren().empty());
    EXPECT_EQ(dialog->GetWidth(), 0);
    EXPECT_EQ(dialog->GetHeight(), 0);
    time.Advance(100);
    Pump();
    EXPECT_TRUE(calls.Has("ticker deleted"));
    EXPECT_FALSE(calls.Has("ticker timer"));
    // The dialog is ready for new contents.
    Run("Window{ name = 'again', w = 30, h = 20 }(); DoFitToChildren()");
    EXPECT_EQ(dialog->GetWidth(), 30);
}

}  // namespace
}  // namespace uitest
