/*
 * Joins the window manager to the application in both directions. What the manager needs from
 * outside goes through a host object, which mostly looks up the application instance and gives a
 * fixed answer while there is none. What the application side wants from the manager comes in
 * through the seam, which passes it on. The window script and the root window are not there from
 * the start: each is made by its own request, and a request that finds one in place changes
 * nothing.
 */
#include "assembly/WindowManagerSeam.h"

#include "app/PortalBridge.h"
#include "app/Settings.h"
#include "app/TApplication.h"
#include "app/TApplicationData.h"
#include "app/TStringTable.h"
#include "ui/TModalWindow.h"
#include "ui/TWindowManager.h"
#include "ui/TWindowScript.h"
#include "ui/WindowHost.h"

namespace {

// The manager is made with the application data, before the application object exists:
// every call asks for the application then.
class TApplicationWindowHost : public TWindowHost {
public:
    TTaskList* GetTaskList() override {
        TApplication* application = TApplication::GetInstance();
        return application ? application->GetTaskList() : nullptr;
    }
    bool IsForeground() override {
        TApplication* application = TApplication::GetInstance();
        // Before the application exists the program counts as in the foreground, though line by
        // line the defaults differ: it is neither full screen nor kept at full rate in the
        // background.
        return !application || application->IsForeground();
    }
    bool IsFullScreen() override {
        TApplication* application = TApplication::GetInstance();
        return application && application->IsFullScreen();
    }
    bool IsFlipDone() override {
        TApplication* application = TApplication::GetInstance();
        // With no application there is no flip to wait for, so the answer is that it is done.
        return !application || application->IsFlipDone();
    }
    bool KeepsFrameRateInBackground() override {
        TApplication* application = TApplication::GetInstance();
        if (!application) return false;
        // The data pointer is used unchecked here and in the methods below: an application that
        // exists is expected to have its data.
        const TApplicationData* data = application->GetData();
        return data->IsEmbedded() || IsJwMode(data->GetCommandLine());
    }
    void PostQuit() override {
        if (TApplication* application = TApplication::GetInstance()) application->PostQuit(0);
    }
    TString GetString(const TString& label, int argumentCount, const TString* arguments) override {
        TApplication* application = TApplication::GetInstance();
        TStringTable* table = application ? application->GetStringTable() : nullptr;
        // Without an application or a string table the label itself is the text, and the arguments
        // are dropped.
        return table ? table->Lookup(label, argumentCount, arguments) : label;
    }
    // The leading :: picks the free function; without it the method would call itself without end.
    TString GetConfig(const TString& key) override { return ::GetConfig(key); }
    bool SetClipboardText(const TString& text) override {
        TApplication* application = TApplication::GetInstance();
        return application && application->StringToClipboard(text);
    }
    TString GetClipboardText() override {
        TApplication* application = TApplication::GetInstance();
        return application ? application->GetClipboardText() : TString();
    }
    bool OpenUrl(const TString& url) override {
        TApplication* application = TApplication::GetInstance();
        return application && application->OpenUrl(url);
    }
    os::TWindowHandle GetMainWindow() override {
        TApplication* application = TApplication::GetInstance();
        return application ? application->GetData()->GetMainWindow() : nullptr;
    }
    bool IsCursorShown() override {
        TApplication* application = TApplication::GetInstance();
        return !application || application->GetData()->IsCursorShown();
    }
    void ShowCursor(bool show) override {
        if (TApplication* application = TApplication::GetInstance()) application->ShowCursor(show);
    }
};

class TRealWindowManagerSeam : public TWindowManagerSeam {
public:
    TRealWindowManagerSeam() : mManager(mHost) {}

    void CreateWindowScript() override {
        // A second call keeps the script already set, along with whatever state it has gathered.
        if (!mManager.GetWindowScript()) mManager.SetWindowScript(new TWindowScript());
    }
    void SetTranslateLabels(bool translate) override { mManager.SetTranslateLabels(translate); }
    void EnsureRootWindow(int width, int height) override {
        // Only the first size counts while a root window is set: 800 by 600 followed by 1024 by
        // 768 leaves the root at 800 by 600.
        if (mManager.GetRootWindow()) return;
        auto* screen = new TScreen;
        // The screen becomes the root before it is sized, so the manager already has its root when
        // SetSize runs.
        mManager.SetRootWindow(screen);
        screen->SetSize(width, height);
    }
    void RequestRedraw() override { mManager.Invalidate(); }
    bool IsMovieShowing() const override { return mManager.IsDrawingSuspended(); }
    bool IsInputBlocked() const override { return mManager.HasMovieInput(); }

private:
    // Must stay declared before mManager, whose constructor takes it: members are built in this
    // order and destroyed in reverse, so the host outlives the manager.
    TApplicationWindowHost mHost;
    TWindowManager mManager;
};

}  // namespace

std::unique_ptr<TWindowManagerSeam> CreateWindowManagerSeam() { return std::make_unique<TRealWindowManagerSeam>(); }
