#pragma once
// The application's platform state behind the TApplication facade: command line, folders,
// the single-instance lock, version texts, the main window and its procedure, the pending
// conditions the procedure raises and the event pump reports, the cursor, the cursor thread
// and the objects the application owns. One instance, made by Create.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/TString.h"
#include "core/TTaskList.h"
#include "os/system/InstanceLock.h"
#include "os/system/Thread.h"
#include "os/window/Window.h"
#include "app/AppSeams.h"
#include "app/TEvent.h"
#include "app/VersionInfo.h"

class TAssetManager;
class TStringTable;
class TDeviceTexture;

struct TStartArguments {
    const char* commandLine = "";
    int showCommand = os::kShowNormal;
    bool skipSingleInstance = false;
    TVersionInfo version;
    // The program's own path; empty: the running executable. Tests name another.
    std::string executablePath;
};

class TApplicationData {
public:
    // Seeds the C library's random generator from the clock, then builds the data. Null when
    // the process must end at once (another copy runs): *exitCode says with what.
    static std::unique_ptr<TApplicationData> Create(const TStartArguments& arguments, int* exitCode);
    explicit TApplicationData(const TStartArguments& arguments);
    ~TApplicationData();
    TApplicationData(const TApplicationData&) = delete;
    TApplicationData& operator=(const TApplicationData&) = delete;

    // The seed of the C library's generator for a clock reading.
    static unsigned RandomSeed(uint32_t timeMs) { return (timeMs * 8627u) % 104729u; }

    // Creates the main window. False when the external parent has gone: the process must
    // then end with -1.
    bool CreateMainWindow();
    // The event pump: fills exactly one event per call.
    intptr_t GetEvent(TEvent& event);
    uint32_t GetTime() const;

    bool SetDisplayMode(int width, int height, bool fullScreen);
    bool IsFullScreen();
    bool SetFullScreen(bool fullScreen);
    void SetCursor(const std::shared_ptr<TDeviceTexture>& texture, int hotspotX, int hotspotY);
    void ShowCursor(bool show);
    bool OpenUrl(const TString& url);
    bool SetClipboardText(const TString& text);
    TString GetClipboardText();
    bool IsForeground();
    bool IsFlipDone();
    void OnMouseActivate();
    void KeepOnTop();
    // A second copy that was started asks this one, the running copy, to show its window.
    void AnswerOtherCopies();
    void SetBuildTag();
    void OnOutOfVideoMemory();
    bool GetMouseScale(float& scale) const;

    // Raised by the display set-up when it has made the display again.
    void RaiseDisplayChanged() { mDisplayChangedPending = true; }

    // Stops the cursor thread and waits for it; the application does it before it destroys
    // anything the thread reads. Safe to call twice.
    void StopCursorThread();

    // --- what the runner sets ---
    void SetEmbedded(os::TWindowHandle externalParent);
    void SetTestHost(bool testHost) { mTestHost = testHost; }
    bool IsEmbedded() const { return mEmbedded; }
    bool IsTestHost() const { return mTestHost; }
    os::TWindowHandle GetExternalParent() const { return mExternalParent; }
    os::TWindowHandle GetMainWindow() const { return mMainWindow; }
    const char* GetCommandLine() const { return mCommandLine; }
    void SetCommandLine(const char* commandLine) { mCommandLine = commandLine; }

    // --- texts and folders ---
    const TString& GetProductName() const { return mProductName; }
    const TString& GetVersion() const { return mVersion; }
    const TString& GetInternalName() const { return mInternalName; }
    const TString& GetProgramFolder() const { return mProgramFolder; }  // with a trailing '/'
    const TString& GetProgramFile() const { return mProgramFile; }
    const TString& GetStartupFolder() const { return mStartupFolder; }
    const TString& GetUserFolder() const { return mUserFolder; }  // no trailing '/'
    const TString& GetCommonFolder() const { return mCommonFolder; }
    const TString& GetDesktopFolder() const { return mDesktopFolder; }
    const TString& GetWindowClassName() const { return mWindowClassName; }
    const TString& GetInstanceLockPath() const { return mInstanceLockPath; }

    // --- owned objects (deleted in order by the application) ---
    TWindowManagerSeam* GetWindowManager() const { return mWindowManager.get(); }
    TAssetManager* GetAssetManager() const { return mAssetManager.get(); }
    TStringTable* GetStringTable() const { return mStringTable.get(); }
    TSoundSeam* GetSoundManager() const { return mSoundManager.get(); }
    TDisplaySeam* GetDisplay() const { return mDisplay.get(); }
    TFontDrawerSeam* GetFontDrawer() const { return mFontDrawer.get(); }
    TTaskList& GetTaskList() { return mTaskList; }
    // Makes the sound manager on first use; false without one or when its Init fails.
    bool InitSound();
    // Makes the display layer and the renderer.
    void CreateDisplay();
    void DeleteWindowManager();
    void DeleteSoundManager();
    void DeleteFontDrawer();
    // The cursor images live on the display's device, so they go with the display.
    void DeleteDisplay();
    void DeleteStringTable();
    void DeleteAssetManager();

    // --- the pending conditions, for the pump's tests ---
    bool IsVisible() const { return mVisible; }
    bool IsActive() const { return mActive; }
    bool IsCursorShown() const { return mCursorShown; }
    bool IsCursorThreadRunning() const { return mCursorThread.IsRunning(); }

    static constexpr uint32_t kClickFilterMs = 400;

private:
    static intptr_t WindowProcedure(os::TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    intptr_t HandleMessage(os::TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    void SetupFolders();
    bool TakeInstanceLock();
    void StartCursorThread();
    void CursorThreadProc();

    // Event pump pieces.
    void MakeEvent(TEvent& event, int32_t type, int32_t x = 0, int32_t y = 0, int32_t param = 0,
                   int32_t modifiers = 0) const;
    bool ConvertMessage(const os::TMsg& msg, TEvent& event);
    void ConvertKey(const os::TMsg& msg, int32_t type, TEvent& event) const;
    void ConvertSysKey(const os::TMsg& msg, TEvent& event);
    bool IsClickFilterActive() const;
    bool PassPress();
    bool PassRelease();
    void TakeMouse();
    os::TPoint MousePosition() const;
    bool DisplayIsFullScreen();
    bool DisplaySetFullScreen(bool fullScreen);

    // Command line and state.
    const char* mCommandLine;
    int mShowCommand;
    bool mEmbedded = false;
    bool mTestHost = false;
    // Read by the display layer's cursor on the cursor thread.
    std::atomic<float> mMouseScale{1.0f};
    bool mCursorShown = true;
    std::shared_ptr<TDeviceTexture> mCursorTexture;
    int mCursorHotspotX = 0;
    int mCursorHotspotY = 0;

    // Pending conditions, main thread only.
    bool mDisplayChangedPending = false;
    bool mVisible = true;
    bool mVisibilityPending = false;
    bool mClosePending = false;
    std::atomic<bool> mActive{true};  // the cursor thread reads it through the display layer
    bool mActivationPending = false;

    TString mProgramFolder;
    TString mProgramFile;
    TString mUserFolder;
    TString mCommonFolder;
    TString mDesktopFolder;
    TString mStartupFolder;
    TString mWindowClassName;
    TString mInstanceLockPath;

    bool mMouseActivated = false;
    uint32_t mMouseActivateTime = 0;
    bool mHoverArmed = false;
    bool mMouseLeftPending = false;
    bool mLeaveArmed = false;

    std::unique_ptr<TFontDrawerSeam> mFontDrawer;
    std::unique_ptr<TWindowManagerSeam> mWindowManager;
    std::unique_ptr<TAssetManager> mAssetManager;
    std::unique_ptr<TSoundSeam> mSoundManager;
    std::unique_ptr<TStringTable> mStringTable;
    std::unique_ptr<TDisplaySeam> mDisplay;
    TTaskList mTaskList;

    os::TWindowHandle mMainWindow = nullptr;
    os::TWindowHandle mExternalParent = nullptr;

    // The cursor thread reads the display and the window manager through these, so they are
    // cleared (and the thread stopped) before either goes.
    std::atomic<TDisplaySeam*> mCursorDisplay{nullptr};
    std::atomic<TWindowManagerSeam*> mCursorWindowManager{nullptr};
    std::atomic<bool> mCursorThreadQuit{false};
    std::mutex mCursorWakeMutex;
    std::condition_variable mCursorWake;
    os::TThread mCursorThread;

    std::shared_ptr<TDeviceTexture> mSystemCursorTexture;
    TString mProductName;
    TString mVersion;
    TString mInternalName;
    os::TInstanceLock mInstanceLock;
    bool mMustExit = false;
    bool mTopmostWarned = false;
    bool mRaiseFailureLogged = false;
};
