#pragma once
// What the window system asks of the application: its task list, whether it is in front and
// how its display flips, quitting, its string table, settings and clipboard, web links, and
// for a movie over the whole window its main window and the engine's cursor. The application
// hands one to the window manager when it makes it; tests hand over their own. Every method
// has a neutral default.

#include "core/TString.h"
#include "os/window/WindowTypes.h"

class TTaskList;

class TWindowHost {
public:
    virtual ~TWindowHost() = default;

    // The application's task list: the window script runs on it, and every frame runs its
    // pass 1. Null when there is none.
    virtual TTaskList* GetTaskList() { return nullptr; }
    virtual bool IsForeground() { return true; }
    virtual bool IsFullScreen() { return false; }
    // The previous page flip has finished.
    virtual bool IsFlipDone() { return true; }
    // A host-controlled portal or a host window keeps the full frame rate in the background.
    virtual bool KeepsFrameRateInBackground() { return false; }
    // Ends the main loop: the pump turns it into a quit event.
    virtual void PostQuit() {}

    // The string table's text for a label with up to five arguments.
    virtual TString GetString(const TString& label, int argumentCount, const TString* arguments) {
        (void)argumentCount, (void)arguments;
        return label;
    }
    // A setting, "" when nobody set it.
    virtual TString GetConfig(const TString& key) {
        (void)key;
        return TString();
    }
    virtual bool SetClipboardText(const TString& text) {
        (void)text;
        return false;
    }
    virtual TString GetClipboardText() { return TString(); }
    // Opens the web link in the user's browser; false when it did not.
    virtual bool OpenUrl(const TString& url) {
        (void)url;
        return false;
    }

    // The program's window; null when there is none.
    virtual os::TWindowHandle GetMainWindow() { return nullptr; }
    // The engine's own mouse cursor.
    virtual bool IsCursorShown() { return true; }
    virtual void ShowCursor(bool show) { (void)show; }
};
