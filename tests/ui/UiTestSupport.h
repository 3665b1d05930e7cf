/*
 * Lets window-system tests run without a real application: the manager asks a fake host, whose
 * answers are plain fields a test can set, and the host records what it was asked to do. Events go
 * into the manager through HandleEvent, and probe windows in its tree write the handler calls that
 * reach them to a shared call log as text lines, which tests compare. The fixture builds the
 * manager and root screen before each test and destroys the manager first afterwards, while the
 * host and the log that its windows use still exist.
 */
#pragma once
// Shared pieces of the window-system suites: an application host that records what the
// window system asks of it, a window that records what reaches it, and a fixture with a
// window manager over that host on a fake application time.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/FakeAppTime.h"
#include "core/TTaskList.h"
#include "support/TempLog.h"
#include "ui/TMessage.h"
#include "ui/TModalWindow.h"
#include "ui/TWindow.h"
#include "ui/TWindowManager.h"
#include "ui/WindowHost.h"

namespace uitest {

// Tests change the public fields directly, before or between events, and read the recorded ones
// afterwards.
class TFakeWindowHost : public TWindowHost {
public:
    TTaskList* GetTaskList() override { return &tasks; }
    bool IsForeground() override { return foreground; }
    bool IsFullScreen() override { return fullScreen; }
    bool IsFlipDone() override { return flipDone; }
    bool KeepsFrameRateInBackground() override { return fullRate; }
    void PostQuit() override { ++quits; }
    TString GetString(const TString& label, int argumentCount, const TString* arguments) override {
        auto it = strings.find(label.CStr());
        // An unknown label gives a visible marker instead of an empty text, so a missing string
        // can be told from a blank one.
        if (it == strings.end()) return "#####";
        std::string text = it->second;
        for (int i = 0; i < argumentCount; ++i) {
            // Slots count from 1 while arguments count from 0: "%1% of %2%" with the arguments 3
            // and 5 becomes "3 of 5". The search repeats until the slot is gone, so a slot used
            // twice is filled twice.
            const std::string slot = "%" + std::to_string(i + 1) + "%";
            for (size_t at = text.find(slot); at != std::string::npos; at = text.find(slot))
                text.replace(at, slot.size(), arguments[i].CStr());
        }
        return text.c_str();
    }
    TString GetConfig(const TString& key) override {
        auto it = config.find(key.CStr());
        // A missing key and a key set to an empty text look the same to the caller.
        return it == config.end() ? TString() : TString(it->second.c_str());
    }
    bool SetClipboardText(const TString& text) override {
        clipboard = text.CStr();
        return true;
    }
    TString GetClipboardText() override { return clipboard.c_str(); }
    bool OpenUrl(const TString& url) override {
        openedUrls.push_back(url.CStr());
        return true;
    }
    os::TWindowHandle GetMainWindow() override { return mainWindow; }
    bool IsCursorShown() override { return cursorShown; }
    void ShowCursor(bool show) override {
        cursorShown = show;
        // Every call is recorded, even one that repeats the current state, so tests can spot
        // redundant switching.
        cursorChanges.push_back(show);
    }

    TTaskList tasks;
    // The defaults describe a windowed application in front with its last flip finished; tests
    // change only what they are about.
    bool foreground = true, fullScreen = false, flipDone = true, fullRate = false;
    int quits = 0;
    std::map<std::string, std::string> strings, config;
    std::string clipboard;
    std::vector<std::string> openedUrls;
    os::TWindowHandle mainWindow = nullptr;
    bool cursorShown = true;
    std::vector<bool> cursorChanges;
};

// What reached a window, one line per call: "down 3,4", "char 65", "message 3 ok", ...
struct TCallLog {
    std::vector<std::string> lines;
    void Add(const std::string& line) { lines.push_back(line); }
    // Compares whole lines, so "a down 3,4" is not found by searching for "down 3,4".
    bool Has(const std::string& line) const {
        for (const std::string& l : lines)
            if (l == line) return true;
        return false;
    }
    int Count(const std::string& line) const {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const std::string& l : lines) n += l == line;
        return n;
    }
    void Clear() { lines.clear(); }
};

// A window that records its handler calls (prefixed with its name) and takes what it is told
// to take; `onEvent` runs inside a handler, for tests that change the tree from there.
class TProbeWindow : public TWindow {
public:
    // The log is kept by reference and written to even by the destructor, so it must outlive the
    // window.
    TProbeWindow(TCallLog& log, const std::string& name, int x = 0, int y = 0, int width = 0, int height = 0)
        : mLog(log) {
        SetName(name.c_str());
        SetPosition(x, y);
        SetSize(width, height);
    }
    // The line shows when a window is really destroyed, which matters for tests that remove
    // windows from inside a handler.
    ~TProbeWindow() override { mLog.Add(std::string(GetName().CStr()) + " deleted"); }

    bool OnMouseDown(TPoint p) override { return Note("down", p, takesMouse); }
    bool OnMouseUp(TPoint p) override { return Note("up", p, takesMouse); }
    bool OnMouseMove(TPoint p) override { return Note("move", p, takesMouse); }
    bool OnMouseHover(TPoint p) override { return Note("hover", p, takesMouse); }
    bool OnExtendedMouse(TPoint p, int param) override { return Note("button" + std::to_string(param), p, takesMouse); }
    bool OnMouseLeave() override {
        Add("leave");
        // Tracking stops before the callback runs, so the callback already sees the window without
        // its listener. Clearing leaveStopsTracking keeps the window listening after the pointer
        // has left.
        if (leaveStopsTracking) TWindowManager::GetInstance()->RemoveMouseListener(this);
        Run();
        return true;
    }
    // Characters and keys are logged as numbers: 'A' gives "char 65".
    bool OnChar(uint8_t c) override { return Note("char " + std::to_string(c), takesKeys); }
    bool OnKeyDown(uint8_t key, int) override { return Note("key " + std::to_string(key), takesKeys); }
    bool OnKeyUp(uint8_t key) override { return Note("keyup " + std::to_string(key), takesKeys); }
    bool OnMessage(TMessage* message) override {
        return Note("message " + std::to_string(message->GetType()) + " " + message->GetName().CStr(), takesMessages);
    }
    bool OnTimer() override {
        Add("timer");
        Run();
        // The callback runs before the countdown and may therefore change timerRuns. Starting from
        // 2, the first call returns true and the second false.
        return --timerRuns > 0;
    }
    void GainFocus(TWindow* previous) override {
        // There may be no previous focus window, which is logged as "none". Unlike the input
        // handlers, this one does not run onEvent.
        Add(std::string("focus from ") + (previous ? previous->GetName().CStr() : "none"));
    }
    bool OnNewParent() override {
        Add("new parent");
        return acceptsParent;
    }

    // By default a probe declines all input but accepts a new parent, so a test has to opt in to a
    // window taking an event.
    bool takesMouse = false, takesKeys = false, takesMessages = false, acceptsParent = true;
    bool leaveStopsTracking = true;
    int timerRuns = 1000;
    std::function<void()> onEvent;

private:
    void Add(const std::string& what) { mLog.Add(std::string(GetName().CStr()) + " " + what); }
    bool Note(const std::string& what, TPoint p, bool answer) {
        return Note(what + " " + std::to_string(p.x) + "," + std::to_string(p.y), answer);
    }
    // The line is logged before the callback runs, so whatever the callback causes appears after
    // it. The answer was copied on the way in; a callback that changes takesMouse affects only
    // later calls.
    bool Note(const std::string& what, bool answer) {
        Add(what);
        Run();
        return answer;
    }
    void Run() {
        // Calling an empty std::function would throw, and most probes have no callback.
        if (onEvent) onEvent();
    }
    TCallLog& mLog;
};

// The manager's queued messages as "type name" lines, oldest first.
inline std::vector<std::string> QueuedLines(const TWindowManager& manager) {
    std::vector<std::string> lines;
    for (const TMessage* m : manager.GetMessageQueue())
        lines.push_back(std::to_string(m->GetType()) + " " + m->GetName().CStr());
    return lines;
}

inline TEvent MakeEvent(int32_t type, int32_t x = 0, int32_t y = 0, int32_t param = 0) {
    TEvent event;
    event.type = type;
    event.x = x;
    event.y = y;
    event.param = param;
    return event;
}

// A window manager over the fake host with a root screen of 640 x 480 and no renderer.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        manager = std::make_unique<TWindowManager>(host);
        root = new TScreen;
        // The manager now holds the root; the fixture keeps only a plain pointer and never deletes
        // it.
        root->SetName("root");
        manager->SetRootWindow(root);
        root->SetSize(640, 480);
    }
    // Destroying the manager here, not with the fixture's members, keeps everything it refers to
    // alive meanwhile.
    void TearDown() override { manager.reset(); }

    // The returned pointer is for access only, as the window hangs in the parent's tree. Its calls
    // go to the fixture's log.
    TProbeWindow* Probe(TWindow* parent, const std::string& name, int x, int y, int width, int height) {
        auto* window = new TProbeWindow(calls, name, x, y, width, height);
        parent->AddChild(window, false);
        return window;
    }
    TModalWindow* PushDialog(const std::string& name, int x = 0, int y = 0, int width = 0, int height = 0) {
        auto* dialog = new TModalWindow;
        dialog->SetName(name.c_str());
        dialog->SetPosition(x, y);
        dialog->SetSize(width, height);
        // Name, position and size are set first, so the dialog is complete when the manager
        // receives it.
        manager->PushModal(dialog);
        return dialog;
    }
    // The messages queued now, as "type name" lines, leaving the queue as it was.
    std::vector<std::string> Queued() const { return QueuedLines(*manager); }
    // Runs an idle event and returns.
    void Idle() { manager->HandleEvent(MakeEvent(kEventIdle)); }

    // Members are built in this order and destroyed in reverse: the fake time is in place before
    // anything else exists, and host and calls outlast the manager.
    FakeAppTime time;
    TempLog log;
    TFakeWindowHost host;
    TCallLog calls;
    std::unique_ptr<TWindowManager> manager;
    TScreen* root = nullptr;
};

}  // namespace uitest
