/*
 * Feeds scripted window messages to TApplicationData and checks the events that GetEvent makes of
 * them. Start installs the fakes and the backend, builds the application data with its main window
 * and display, and pumps once so that a test begins with an empty queue. Describe turns events
 * into short texts, and Next, Pump and Play collect one event, those up to idle, or the answer to
 * a script. Time and pointer position come from fakes, so a test must set them before it pumps.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/FakeAppTime.h"
#include "FakeSeams.h"
#include "PlatformTestFolder.h"
#include "support/TempLog.h"
#include "core/TTask.h"
#include "os/window/ScriptedBackend.h"
#include "app/PortalBridge.h"
#include "core/ReadWholeFile.h"
#include "app/Settings.h"
#include "app/TApplicationData.h"

namespace {

using namespace os;

// Modifiers appear only when set and are a sum: 1 shift, 2 control, 4 alt, 8 extended key. Shift
// with an extended Insert is thus "key 45 m9". Releases and moves leave modifiers out, so these
// tests say nothing about them there.
std::string Describe(const TEvent& e) {
    auto mods = [&e] { return e.modifiers ? " m" + std::to_string(e.modifiers) : std::string(); };
    auto at = [&e] { return " " + std::to_string(e.x) + "," + std::to_string(e.y); };
    switch (e.type) {
        case kEventIdle: return "idle";
        case kEventNone: return "none";
        case kEventClose: return "close";
        case kEventQuit: return "quit";
        case kEventMouseDown: return "down" + at() + mods();
        case kEventMouseButton: return "button " + std::to_string(e.param) + mods();
        case kEventMouseUp: return "up" + at();
        case kEventMouseMove: return "move" + at();
        case kEventMouseLost: return "lost" + at();
        case kEventMouseHover: return "hover" + at();
        case kEventKeyDown: return "key " + std::to_string(e.param) + mods();
        case kEventKeyUp: return "keyup " + std::to_string(e.param) + mods();
        case kEventChar: return "char " + std::to_string(e.param) + mods();
        case kEventRedraw: return "redraw";
        case kEventDisplayChanged: return "display changed";
        case kEventActivate: return "activate " + std::to_string(e.param);
        case kEventFullScreenToggled: return "fullscreen " + std::to_string(e.param);
        // An event type without a text of its own still shows up by its number and makes the
        // comparison fail visibly.
        default: return "type " + std::to_string(e.type);
    }
}

class EventPumpTest : public ::testing::Test {
protected:
    void SetUp() override { Start(false); }
    // With `hosted`, the main window lives in a window of another program, as with "-wnd=".
    void Start(bool hosted) {
        fakes::InstallFakes();
        auto backend = std::make_unique<TScriptedBackend>();
        mBackend = backend.get();
        SetWindowBackend(std::move(backend));
        std::filesystem::create_directories(mFolder.Root() / "prog");
        TStartArguments arguments;
        arguments.commandLine = "";
        // These tests are about the pump, so the lock on a running copy is left out.
        arguments.skipSingleInstance = true;
        arguments.executablePath = (mFolder.Root() / "prog" / "game").string();
        mData = std::make_unique<TApplicationData>(arguments);
        // The host has to be known before the main window is created, because the window is made
        // as a child of it.
        if (hosted) {
            mHost = mBackend->AddForeignWindow(800, 600);
            mData->SetEmbedded(mHost);
        }
        ASSERT_TRUE(mData->CreateMainWindow());
        mData->CreateDisplay();
        mMain = mData->GetMainWindow();
        Pump();  // whatever creating the window left behind
    }
    void TearDown() override {
        // The application data goes first, while the window backend and the fakes it uses still
        // stand. The portal bridge and the settings are global and would otherwise leak into the
        // next test.
        mData.reset();
        SetWindowBackend(nullptr);
        fakes::RemoveFakes();
        ResetPortalBridge();
        ClearSettings();
    }

    // The events up to the next idle event.
    std::vector<std::string> Pump() {
        std::vector<std::string> events;
        // A bound on the loop: an event that is reported again and again gives a failure instead
        // of an endless test.
        for (int i = 0; i < 100; ++i) {
            TEvent event;
            mData->GetEvent(event);
            if (event.type == kEventIdle) return events;
            events.push_back(Describe(event));
        }
        ADD_FAILURE() << "the pump never went idle";
        return events;
    }
    // The events a list of scripted inputs makes, without the "none" of messages that are
    // not events (characters made from keys, releases).
    // Conditions that host events raise while the pump looks for messages are reported from
    // the next call on, so this pumps past one idle event.
    std::vector<std::string> Play(const std::vector<TScriptedInput>& inputs) {
        mBackend->Play(inputs);
        std::vector<std::string> events = Pump();
        for (const std::string& e : Pump()) events.push_back(e);
        return events;
    }
    // Exactly one GetEvent call, with "idle" and "none" shown as they come. Use it where the
    // number of calls matters.
    std::string Next() {
        TEvent event;
        mData->GetEvent(event);
        return Describe(event);
    }

    PlatformTestFolder mFolder;
    // Time stands still until a test advances it, which makes limits such as 399 against 400
    // exact. Declared before mData, so it is also destroyed after it.
    FakeAppTime mTime{1000};
    // Owned by the window layer, not by the fixture.
    TScriptedBackend* mBackend = nullptr;
    std::unique_ptr<TApplicationData> mData;
    TWindowHandle mMain = nullptr;
    TWindowHandle mHost = nullptr;
};

class HostedPumpTest : public EventPumpTest {
protected:
    // Replaces the base SetUp rather than extending it, so Start runs once and the window is
    // hosted from the beginning.
    void SetUp() override { Start(true); }
};

using Events = std::vector<std::string>;

TEST_F(EventPumpTest, PendingConditionsComeInTheirOrder) {
    // The leave message below carries no position, so the "lost 7,8" at the end can only come from
    // the display's pointer.
    fakes::FakeDisplay::gMouse = {7, 8};
    // All raised before the pump runs again: close first, display change last.
    SendMessage(mMain, kMsgClose, 0, 0);
    // Deactivation and minimising each bring an "activate 0" of their own, which is why the
    // expected list has it twice.
    SendMessage(mMain, kMsgActivateApp, 0, 0);
    SendMessage(mMain, kMsgSize, kSizeMinimized, 0);
    SendMessage(mMain, kMsgMouseLeave, 0, 0);
    mData->RaiseDisplayChanged();
    EXPECT_EQ(Pump(), (Events{"display changed", "activate 0", "activate 0", "close", "lost 7,8"}));
    EXPECT_FALSE(mData->IsVisible());
    EXPECT_FALSE(mData->IsActive());
    // Reported once each.
    EXPECT_EQ(Pump(), Events{});
}

TEST_F(EventPumpTest, MinimiseAndRestoreBeforeThePumpCancelOut) {
    const struct {
        const char* name;
        std::vector<TScriptedInput> inputs;
        Events events;
    } cases[] = {
        {"minimise", {ScriptMinimize(true)}, {"activate 0"}},
        {"minimise and restore", {ScriptMinimize(true), ScriptMinimize(false)}, {}},
        {"restore when shown", {ScriptMinimize(false)}, {}},
    };
    for (const auto& c : cases) {
        // Builds a fresh application for every row, since visibility and the trace would otherwise
        // carry over. The tables further down do the same.
        TearDown();
        SetUp();
        // Without a sound manager there would be no "sound off" to look for. That line is expected
        // in both rows that start with a minimise, even where the restore cancels the event: the
        // sound reacts to the message itself, the event only to the state the pump finds.
        mData->InitSound();
        EXPECT_EQ(Play(c.inputs), c.events) << c.name;
        // Only the row that ends minimised expects an event, so its expected events also tell
        // whether the window is hidden.
        bool hidden = c.events == Events{"activate 0"};
        EXPECT_EQ(mData->IsVisible(), !hidden) << c.name;
        // The sound follows the window.
        EXPECT_EQ(fakes::gTrace.Has("sound off"), c.inputs.front().on) << c.name;
    }
}

TEST_F(EventPumpTest, ActivationClickIsSwallowed) {
    const struct {
        const char* name;
        // The filter covers 0 to 399 ms after activation; at 400 the press goes through.
        uint32_t delay;  // from the activating click to the press
        bool embedded;
        bool movie;
        bool blocked;
        Events events;  // press, release, press, release
    } cases[] = {
        {"at once", 0, false, false, false, {"none", "none", "down 3,4", "up 3,4"}},
        {"within the filter", 399, false, false, false, {"none", "none", "down 3,4", "up 3,4"}},
        {"after the filter", 400, false, false, false, {"down 3,4", "up 3,4", "down 3,4", "up 3,4"}},
        {"embedded", 0, true, false, false, {"down 3,4", "up 3,4", "down 3,4", "up 3,4"}},
        {"movie playing", 0, false, true, false, {"down 3,4", "up 3,4", "down 3,4", "up 3,4"}},
        {"input blocked", 500, false, false, true, {"none", "none", "none", "none"}},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        fakes::FakeDisplay::gMouse = {3, 4};
        fakes::FakeWindowManager::gMovie = c.movie;
        fakes::FakeWindowManager::gInputBlocked = c.blocked;
        // An embedded window does not swallow the activating click, so this must be set before the
        // activation message is sent.
        if (c.embedded) mData->SetEmbedded(CreateWindow(TWindowCreateInfo{}));
        // Starts the filter, as a click that activates the window does; the press itself follows
        // as a separate message.
        SendMessage(mMain, kMsgMouseActivate, 0, kHitClient);
        mTime.Advance(c.delay);
        Events events;
        // The clock does not move between the two rounds. That the second click passes after a
        // swallowed first one therefore comes from the release, not from time running out.
        for (int i = 0; i < 2; ++i) {
            // Posting one message and asking for one event keeps the answers paired; a swallowed
            // message still answers with "none".
            PostMessage(mMain, kMsgLButtonDown, kKeyFlagLButton, MakePointParam(3, 4));
            events.push_back(Next());
            PostMessage(mMain, kMsgLButtonUp, 0, MakePointParam(3, 4));
            events.push_back(Next());
        }
        EXPECT_EQ(events, c.events) << c.name;
        fakes::FakeWindowManager::gMovie = false;
    }
}

TEST_F(EventPumpTest, OtherButtonsAndTheWheelPassTheSameFilter) {
    SendMessage(mMain, kMsgMouseActivate, 0, kHitClient);
    const struct {
        uint32_t message;
        uintptr_t wParam;
        const char* filtered;
        const char* passed;
    } cases[] = {
        {kMsgRButtonDown, kKeyFlagShift, "none", "button 1 m1"},
        {kMsgMButtonDown, kKeyFlagControl, "none", "button 3 m2"},
        {kMsgMouseWheel, uintptr_t{120} << 16, "none", "button 6"},
        {kMsgMouseWheel, uintptr_t{static_cast<uint16_t>(-120)} << 16 | kKeyFlagControl, "none", "button 7 m2"},
        {kMsgXButtonDown, kKeyFlagXButton1 | kKeyFlagShift, "none", "button 4"},
        {kMsgXButtonDown, kKeyFlagXButton2, "none", "button 5"},
        {kMsgXButtonDown, 0, "none", "none"},
        {kMsgRButtonUp, 0, "none", "button 0"},  // the release ends the filter
    };
    // First pass at the moment of activation: every message is swallowed, the wheel and the side
    // buttons included.
    for (const auto& c : cases) {
        PostMessage(mMain, c.message, c.wParam, 0);
        EXPECT_EQ(Next(), c.filtered) << c.message << " " << c.wParam;
    }
    // Exactly the length of the filter, so the same messages now pass. The wheel's delta sits in
    // the upper 16 bits: 120 gives button 6 and -120, stored as 65416, gives button 7. A side
    // button message that names no button stays "none".
    mTime.Advance(400);
    for (const auto& c : cases) {
        PostMessage(mMain, c.message, c.wParam, 0);
        EXPECT_EQ(Next(), c.passed) << c.message << " " << c.wParam;
    }
}

TEST_F(EventPumpTest, InsertOnlyWithShift) {
    // Insert passes with shift alone. Control and shift together make modifiers 3 and the key is
    // refused, so the test is for exactly shift and not merely for shift being down; the extended
    // flag does not count against it.
    const struct {
        const char* name;
        std::vector<TScriptedInput> inputs;
        Events events;
    } cases[] = {
        {"alone", {ScriptKey(kKeyInsert, true)}, {"none"}},
        {"with shift", {ScriptKey(kKeyShift, true), ScriptKey(kKeyInsert, true)}, {"key 16 m1", "key 45 m1"}},
        {"with shift, extended",
         {ScriptKey(kKeyShift, true), ScriptKey(kKeyInsert, true, true)},
         {"key 16 m1", "key 45 m9"}},
        {"with ctrl and shift",
         {ScriptKey(kKeyControl, true), ScriptKey(kKeyShift, true), ScriptKey(kKeyInsert, true)},
         {"key 17 m2", "key 16 m3", "none"}},
        {"other keys", {ScriptKey('A', true), ScriptKey('A', false)}, {"key 65", "keyup 65"}},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        EXPECT_EQ(Play(c.inputs), c.events) << c.name;
    }
}

TEST_F(EventPumpTest, AltKeys) {
    // Alt's own key press already carries modifier 4, hence "key 18 m4" at the head of every row.
    const TScriptedInput alt = ScriptKey(kKeyMenu, true);
    const struct {
        const char* name;
        const char* commandLine;
        bool embedded;
        int key;
        Events events;
        const char* trace;  // what the display was asked, "" for nothing
        bool hostFullScreen;
    } cases[] = {
        {"Alt+Enter", "", false, kKeyReturn, {"key 18 m4", "fullscreen 1", "none"}, "display full screen", false},
        {"Alt+Enter embedded", "", true, kKeyReturn, {"key 18 m4", "none", "none"}, "", false},
        {"Alt+Enter embedded, host-controlled",
         "-jw=1",
         true,
         kKeyReturn,
         {"key 18 m4", "fullscreen 0", "none"},
         "display windowed",
         true},
        {"Alt+F1", "", false, kKeyF1, {"key 18 m4", "none"}, "frame rate", false},
        {"Alt+X", "", false, 'X', {"key 18 m4", "key 88 m4"}, "", false},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        // Set after the fixture is rebuilt, which starts with an empty command line. With "-jw=1"
        // an embedded window may toggle, but it is the host that goes full screen: the display is
        // asked for windowed, the event says 0, and GetHostFullScreen becomes true.
        mData->SetCommandLine(c.commandLine);
        if (c.embedded) mData->SetEmbedded(CreateWindow(TWindowCreateInfo{}));
        // Startup has already filled the trace, so only the lines added by the two keys are
        // compared.
        size_t before = fakes::gTrace.lines.size();
        EXPECT_EQ(Play({alt, ScriptKey(c.key, true)}), c.events) << c.name;
        std::vector<std::string> asked(fakes::gTrace.lines.begin() + static_cast<long>(before),
                                       fakes::gTrace.lines.end());
        // The empty text means that the display must not have been asked for anything at all, so
        // an unexpected extra call fails as well.
        EXPECT_EQ(asked, *c.trace ? std::vector<std::string>{c.trace} : std::vector<std::string>{}) << c.name;
        EXPECT_EQ(GetHostFullScreen(), c.hostFullScreen) << c.name;
    }
}

TEST_F(EventPumpTest, SentMessagesArriveWhileTheDeviceIsLost) {
    fakes::FakeDisplay::gDeviceReady = false;
    // One message is sent and one posted because they travel differently: a sent one reaches the
    // window procedure although the pump takes nothing from the queue while the device is lost.
    mBackend->Play({ScriptSend(kMsgClose), ScriptPost(kMsgKeyDown, 'A', 0)});
    EXPECT_EQ(Next(), "none");
    EXPECT_EQ(Next(), "none");
    // At least one attempt to restore the device for each of the two calls.
    EXPECT_GE(fakes::FakeDisplay::gRestores, 2);
    // The sent close reached the window; the posted key waits in the queue.
    fakes::FakeDisplay::gDeviceReady = true;
    EXPECT_EQ(Pump(), (Events{"close", "key 65"}));

    fakes::FakeDisplay::gDeviceReady = false;
    fakes::FakeDisplay::gRestores = 0;
    // With the window hidden, a lost device is left alone. The quit still has to come out, or a
    // minimised program could not be ended.
    SendMessage(mMain, kMsgSize, kSizeMinimized, 0);
    PostQuitMessage(0);
    EXPECT_EQ(Next(), "quit");
    EXPECT_EQ(Next(), "none");
    EXPECT_EQ(fakes::FakeDisplay::gRestores, 0);  // no restore while the window is hidden
}

TEST_F(EventPumpTest, HostPauseEndsOnQuitOrCloseAndIsTakenOutOfTheTime) {
    SetPortalEditionDovra();
    // If the clock reads t here, it must read t again after the pause of 500 ms and t + 20 after
    // 20 ms more. Only the pause is taken out; time before and after it counts in full.
    uint32_t before = mData->GetTime();
    HostPauseBegin();
    mTime.Advance(500);
    // A close request and then a quit must both still come out of GetEvent while the host pause is
    // on.
    mBackend->Play({ScriptCloseRequest()});
    EXPECT_EQ(Next(), "close");
    PostQuitMessage(0);
    EXPECT_EQ(Next(), "quit");
    HostPauseEnd();
    EXPECT_EQ(mData->GetTime(), before);
    mTime.Advance(20);
    EXPECT_EQ(mData->GetTime(), before + 20);
}

TEST_F(HostedPumpTest, TheDovraPauseLastsUntilTheHostsCommandComesThroughTheWindowLayer) {
    EXPECT_EQ(GetParent(mMain), mHost);
    // Needed for the check of the host's sound factor further down, which looks at the sound
    // manager.
    mData->InitSound();
    SetPortalEditionDovra();
    // Another program may send only user messages: its close and its quit change nothing.
    mBackend->Play({ScriptHostMessage(kMsgClose), ScriptHostMessage(kMsgQuit), ScriptHostMessage(kMsgUser + 2, 1, 2),
                    ScriptHostMessage(kMsgUser, 7)});
    // One call deals with all four host messages and ends in idle, so neither the close nor the
    // quit became an event.
    EXPECT_EQ(Next(), "idle");
    EXPECT_FALSE(IsHostPaused());
    EXPECT_EQ(fakes::FakeSound::gHostFactor, 1.0f);
    // The flag tells sent from posted. The four posted pieces must come before the message that is
    // sent on.
    std::vector<std::pair<uint32_t, bool>> toHost;
    for (const auto& m : mBackend->TakeForeignMessages()) toHost.emplace_back(m.message, m.sent);
    // The four pieces of SessionReady, then the user message +2 that the procedure hands on.
    EXPECT_EQ(toHost,
              (std::vector<std::pair<uint32_t, bool>>{
                  {kMsgUser, false}, {kMsgUser, false}, {kMsgUser, false}, {kMsgUser, false}, {kMsgUser + 2, true}}));
    // The window is still there, which shows that the host's close did not destroy it either.
    EXPECT_TRUE(IsWindow(mMain));
    EXPECT_EQ(Pump(), Events{});
}

TEST_F(HostedPumpTest, AHostWindowThatGoesEndsTheProgram) {
    // The first round uses the application from SetUp. The second has to build its own, since the
    // first host and the window in it are gone by then.
    for (bool brenlow : {false, true}) {
        SCOPED_TRACE(brenlow ? "brenlow" : "no edition");
        if (brenlow) {
            // The old application goes before Start installs a new backend, as its window belongs
            // to the old one.
            mData.reset();
            ResetPortalBridge();
            Start(true);
            SetPortalEditionBrenlow();
        }
        // Our window goes with the host's, as a child does.
        mBackend->RemoveForeignWindow(mHost);
        EXPECT_FALSE(IsWindow(mMain));
        // No quit message is posted here; the loss of the window alone has to bring the event.
        EXPECT_EQ(Next(), "quit");
    }
}

TEST_F(HostedPumpTest, TheMouseIsScaledToTheHostsWindow) {
    // The host window is 800x600, so a 400x300 display is stretched by 800 / 400 = 2, and the same
    // in height. Full screen is asked for on purpose and must still give a child window.
    mData->SetDisplayMode(400, 300, true);
    float scale = 0;
    EXPECT_TRUE(mData->GetMouseScale(scale));
    EXPECT_FLOAT_EQ(scale, 2.0f);
    EXPECT_TRUE(fakes::gTrace.Has("set display 400x300 child")) << "never full screen inside a host";
}

TEST_F(HostedPumpTest, TheJwHostIsAskedForFullScreenAndTheDisplayStaysInItsWindow) {
    mData->SetCommandLine("-jw=1");
    SetPortalEditionJw();
    mData->SetDisplayMode(800, 600, true);
    // The two calls must reach the host as two sent messages with wParam 1 and then 0, in this
    // order. The program's own display stays windowed throughout, so IsFullScreen is false even
    // after the request.
    mData->SetFullScreen(false);
    std::vector<std::tuple<TWindowHandle, uint32_t, uintptr_t, bool>> toHost;
    for (const auto& m : mBackend->TakeForeignMessages()) toHost.emplace_back(m.window, m.message, m.wParam, m.sent);
    EXPECT_EQ(toHost, (std::vector<std::tuple<TWindowHandle, uint32_t, uintptr_t, bool>>{{mHost, kMsgUser, 1, true},
                                                                                         {mHost, kMsgUser, 0, true}}));
    EXPECT_TRUE(fakes::gTrace.Has("set display 800x600 child"));
    EXPECT_FALSE(mData->IsFullScreen());
}

TEST_F(EventPumpTest, IdleRunsTheTasksAndTheSoundManager) {
    struct TCount : TTask {
        int* runs;
        explicit TCount(int* r) : runs(r) {}
        // Ready only in pass 0, so that later passes within the same idle event do not run it
        // again and the count equals the number of idle events.
        bool IsReady(int pass) override { return pass == 0; }
        bool Run() override {
            ++*runs;
            return true;
        }
    };
    int runs = 0;
    // The sound manager is serviced in idle passes too, and without this call there would be none
    // to count.
    mData->InitSound();
    mData->GetTaskList().AddTask(new TCount(&runs));
    EXPECT_EQ(Next(), "idle");
    EXPECT_EQ(Next(), "idle");
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(fakes::FakeSound::gProcessed, 2);
}

// In full screen every idle pass keeps the window on top: it takes the foreground back,
// rises again when another program's window comes over it, and says when it cannot.
TEST_F(EventPumpTest, FullScreenKeepsTheWindowOnTop) {
    TempLog log;
    fakes::FakeDisplay::gFullScreen = true;
    // The style leaves out topmost deliberately, which is what brings the log line about the
    // missing style.
    SetWindowStyle(mMain, kStylePopup | kStyleVisible, 0);
    ShowWindow(mMain, kShowNormal);
    TWindowCreateInfo other;
    other.title = "other";
    other.width = 10;
    other.height = 10;
    TWindowHandle another = CreateWindow(other);
    // Takes the foreground away from the main window, so that the next idle pass has something to
    // win back.
    SetForegroundWindow(another);
    // Creating and showing the window may already have raised it, so the checks count from here.
    const int raisedBefore = mBackend->HostWindow(mMain)->raised;
    Pump();
    EXPECT_EQ(GetForegroundWindow(), mMain);
    EXPECT_EQ(GetFocus(), mMain);
    EXPECT_EQ(mBackend->HostWindow(mMain)->raised, raisedBefore + 1);
    EXPECT_TRUE(log.Has("Window does NOT have topmost style"));

    // The main window already has the foreground again, so this shows that being covered is by
    // itself a reason to rise.
    mBackend->CoverHostWindow(mMain, true);
    EXPECT_EQ(Next(), "idle");
    EXPECT_EQ(mBackend->HostWindow(mMain)->raised, raisedBefore + 2);
    EXPECT_FALSE(IsWindowCovered(mMain));
    EXPECT_EQ(Next(), "idle");
    EXPECT_EQ(mBackend->HostWindow(mMain)->raised, raisedBefore + 2) << "uncovered: nothing to do";

    // The raise now fails on both idle passes. Finding the first and the last occurrence at the
    // same place proves that the message was logged once and not on every pass.
    mBackend->mFailRaise = true;
    mBackend->CoverHostWindow(mMain, true);
    EXPECT_EQ(Next(), "idle");
    EXPECT_EQ(Next(), "idle");
    const std::string text = log.Text();
    const std::string line = "Error using BringWindowToTop: 5";
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find(line), text.rfind(line)) << "said once while it keeps failing";

    // Back in a window, and with raising possible again, so the foreground staying with the other
    // window is due to the mode and not to a failing call.
    fakes::FakeDisplay::gFullScreen = false;
    mBackend->mFailRaise = false;
    SetForegroundWindow(another);
    Pump();
    EXPECT_EQ(Next(), "idle");
    EXPECT_EQ(GetForegroundWindow(), another) << "a window keeps no hold on the foreground";
    DestroyWindow(another);
}

TEST_F(EventPumpTest, MouseMessages) {
    // As a signed 16-bit number 65535 is -1, while -2 stays as it is. The message below carries
    // 0,0, so the events must take their position from the display.
    fakes::FakeDisplay::gMouse = {65535, -2};  // positions are 16-bit and signed
    PostMessage(mMain, kMsgMouseMove, 0, 0);
    // The pointer is outside the window, so arming the leave report brings it at once.
    EXPECT_EQ(Pump(), (Events{"move -1,-2", "none", "lost -1,-2"}));
    // Showing the window brings a redraw of its own; it is pumped away so that the next one comes
    // from InvalidateWindow alone.
    ShowWindow(mMain, kShowNormal);
    Pump();
    InvalidateWindow(mMain);
    int redraws = fakes::FakeWindowManager::gRedraws;
    EXPECT_EQ(Pump(), (Events{"redraw"}));
    EXPECT_GT(fakes::FakeWindowManager::gRedraws, redraws);
    // Losing the capture to another window is reported as a lost mouse at 0,0, not at the pointer.
    // When the capture goes to the main window itself nothing is lost and the answer is "none".
    TWindowHandle other = CreateWindow(TWindowCreateInfo{});
    PostMessage(mMain, kMsgCaptureChanged, 0, reinterpret_cast<intptr_t>(other));
    EXPECT_EQ(Pump(), (Events{"lost 0,0"}));
    PostMessage(mMain, kMsgCaptureChanged, 0, reinterpret_cast<intptr_t>(mMain));
    EXPECT_EQ(Pump(), (Events{"none"}));
    PostMessage(mMain, kMsgMouseHover, 0, 0);
    EXPECT_EQ(Pump(), (Events{"hover -1,-2"}));
    PostMessage(mMain, kMsgChar, 'q', 0);
    // 113 is the character code of 'q'; it is passed on unchanged and without modifiers.
    EXPECT_EQ(Pump(), (Events{"char 113"}));
}

}  // namespace

namespace {

TEST_F(EventPumpTest, BuiltInCursorIsOpenableByName) {
    std::vector<unsigned char> bytes;
    // No such file is written by the test. The name is served from memory for as long as the
    // application data lives, which the end of the test checks.
    ASSERT_TRUE(ReadWholeFile("__systemcursor__.png", &bytes));
    // Keeps the reads below within the buffer. A PNG has 8 signature bytes, then 4 for the chunk
    // length and 4 for its type, so the width takes bytes 16 to 19 and the height 20 to 23. The
    // low bytes are at 19 and 23.
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 4), "PNG");
    // 32 x 32 (the IHDR's width and height, big-endian).
    EXPECT_EQ(bytes[19], 32);
    EXPECT_EQ(bytes[23], 32);
    mData.reset();
    EXPECT_FALSE(ReadWholeFile("__systemcursor__.png", &bytes));  // gone with the application data
}

TEST_F(EventPumpTest, MainWindowCarriesTheProgramsIcon) {
    const TScriptedBackend::THostWindow* host = mBackend->HostWindow(mMain);
    // The lookup gives null for a window the backend does not know; stopping here avoids reading
    // through it.
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->iconWidth, 32);
    EXPECT_EQ(host->iconHeight, 32);
    // The top-left corner lies above the shortest column of blocks: transparent.
    EXPECT_EQ(host->iconTopLeft >> 24, 0u);
}

}  // namespace
