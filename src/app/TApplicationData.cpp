/*
 * Owns the platform side of the program: main window, display, sound, string table, assets,
 * folders and the thread that draws the cursor. Create builds the object and gives up when another
 * copy holds the instance lock. Display, font drawer and sound manager are made later on demand
 * from the platform factories, and many operations fall back to the bare window while there is no
 * display. The cursor thread uses the display and window manager through borrowed pointers, so it
 * is joined before either is destroyed.
 */
#include "app/TApplicationData.h"

#include <cstdio>
#include <cstdlib>

#include "core/AppTime.h"
#include "core/DataFolders.h"
#include "core/FileMap.h"
#include "core/Log.h"
#include "core/RuntimeRandom.h"
#include "core/TAssetManager.h"
#include "os/system/Paths.h"
#include "os/system/Time.h"
#include "os/system/WebLink.h"
#include "app/CommandLine.h"
#include "app/EmbeddedImages.h"
#include "app/PortalBridge.h"
#include "app/Settings.h"
#include "app/TStringTable.h"

namespace {

constexpr int kFolderSize = 4096;
constexpr const char* kSystemCursorName = "__systemcursor__.png";

// Removes repeated slashes as well, so "/a//" becomes "/a", but keeps a lone "/", which is the
// root folder.
TString WithoutTrailingSlash(TString folder) {
    while (folder.Length() > 1 && folder.CharAt(folder.Length() - 1) == '/') folder.Erase(folder.Length() - 1);
    return folder;
}

// On failure *out is left untouched, and the callers choose their own fallback.
bool DataFolder(bool common, const TString& product, TString* out) {
    char buffer[kFolderSize];
    if (GetUserDataFolder(common, product.CStr(), buffer, kFolderSize) != 0) return false;
    *out = buffer;
    return true;
}

}  // namespace

// Seeds the random generator before anything is built. A null result means that the program should
// end with *exitCode; on success *exitCode is not written.
std::unique_ptr<TApplicationData> TApplicationData::Create(const TStartArguments& arguments, int* exitCode) {
    RuntimeSrand(RandomSeed(os::GetTimeMs()));
    auto data = std::make_unique<TApplicationData>(arguments);
    if (data->mMustExit) {
        *exitCode = 0;
        return nullptr;
    }
    return data;
}

// The order of the steps counts: the program's folder and product name are needed for the lock,
// and the lock is settled before the log folder is set and the cursor thread starts. When another
// copy holds the lock the constructor returns early with mMustExit set, which Create checks.
TApplicationData::TApplicationData(const TStartArguments& arguments)
    : mCommandLine(arguments.commandLine ? arguments.commandLine : ""), mShowCommand(arguments.showCommand) {
    const TPlatformFactories& factories = GetPlatformFactories();
    if (factories.windowManager) mWindowManager = factories.windowManager();
    mAssetManager = std::make_unique<TAssetManager>();
    SetAssetManager(mAssetManager.get());
    mStringTable = std::make_unique<TStringTable>();
    // The cursor thread gets a plain pointer of its own, which StopCursorThread can clear without
    // touching the owner.
    mCursorWindowManager = mWindowManager.get();

    std::string program = arguments.executablePath.empty() ? os::GetExecutablePath() : arguments.executablePath;
    mProgramFile = program.c_str();
    size_t slash = program.rfind('/');
    // Keeps the slash: "/opt/game/run" gives "/opt/game/". A bare program name gives "./", the
    // current folder.
    mProgramFolder = slash == std::string::npos ? "./" : program.substr(0, slash + 1).c_str();

    // The program runs in its own folder, so "assets" is found beside it; where it was started
    // from is kept for the settings.
    mStartupFolder = os::GetCurrentFolder().c_str();
    if (!os::SetCurrentFolder(mProgramFolder.CStr())) {
        LogPrintf("Could not switch to the program's folder %s", mProgramFolder.CStr());
    }

    TString instanceName = SingleInstanceBaseName(program);
    mWindowClassName = instanceName + "_WNDCLASS";

    // The version texts come from the build, so they are known before the data folder, whose
    // name is the product's.
    TVersionInfo version = CompleteVersionInfo(arguments.version);
    mProductName = version.productName;
    mVersion = version.version;
    mInternalName = version.internalName;

    if (!arguments.skipSingleInstance) {
        TString lockFolder;
        // Without a data folder there is no place for the lock file, so the program starts without
        // the check.
        if (DataFolder(false, mProductName, &lockFolder)) {
            mInstanceLockPath = lockFolder + instanceName + "_MUTEX";
            if (!TakeInstanceLock()) return;
        }
    }

    // Makes the built-in picture available under a file name, so that SetCursor can load it like
    // any other texture. The destructor registers the name again with null to withdraw it.
    RegisterMemoryFile(kSystemCursorName, kSystemCursorPng, kSystemCursorPngSize);
    ResetAppTime();
    SetupFolders();
    if (!mEmbedded) SetLogFolder(mUserFolder.CStr());
    StartCursorThread();

    // Comes last, so a relative folder is taken from the program's folder and not from where the
    // program was started.
    TString workingFolder;
    if (WorkingFolderFromCommandLine(mCommandLine, &workingFolder)) {
        LogPrintf("Switching current directory to: %s", workingFolder.CStr());
        if (!os::SetCurrentFolder(workingFolder.CStr())) {
            LogPrintf("Could not switch to %s; staying in %s", workingFolder.CStr(), os::GetCurrentFolder().c_str());
        }
    }
}

// Only a lock held by another copy stops the start. When the lock cannot be taken for another
// reason, the program runs on without that protection.
bool TApplicationData::TakeInstanceLock() {
    switch (mInstanceLock.Acquire(mInstanceLockPath.CStr())) {
        case os::TInstanceLockResult::kAcquired: return true;
        case os::TInstanceLockResult::kHeldElsewhere:
            // The running copy brings its own window forward when asked; this one steps aside.
            if (os::TInstanceLock::AskHolderToActivate(mInstanceLockPath.CStr()))
                std::fprintf(stderr, "%s is already running; its window comes to the front.\n", mProductName.CStr());
            else
                std::fprintf(stderr, "%s is already running.\n", mProductName.CStr());
            mMustExit = true;
            return false;
        case os::TInstanceLockResult::kFailed: break;
    }
    std::fprintf(stderr, "Could not take the single-instance lock %s; starting anyway.\n", mInstanceLockPath.CStr());
    return true;
}

// The program's folder is the default for all three. An embedded program without "-jw=" keeps it;
// otherwise the system's data folders are used, and a missing common or desktop folder falls back
// to the user folder.
void TApplicationData::SetupFolders() {
    mUserFolder = mProgramFolder;
    mCommonFolder = mProgramFolder;
    mDesktopFolder = mProgramFolder;
    if (!mEmbedded || IsJwMode(mCommandLine)) {
        TString folder;
        if (DataFolder(false, mProductName, &folder)) mUserFolder = folder;
        mCommonFolder = DataFolder(true, mProductName, &folder) ? folder : mUserFolder;
        char desktop[kFolderSize];
        mDesktopFolder = ::GetDesktopFolder(desktop, kFolderSize) == 0 ? TString(desktop) : mUserFolder;
    }
    mUserFolder = WithoutTrailingSlash(mUserFolder);
    mCommonFolder = WithoutTrailingSlash(mCommonFolder);
}

// Works both after the application has taken the parts down and when nothing has been taken down
// yet, since resetting an empty pointer does nothing. The thread is stopped before the window,
// window manager and display go.
TApplicationData::~TApplicationData() {
    mCursorTexture.reset();
    StopCursorThread();
    // A main window that is also the external parent is not destroyed here. For any other, the
    // user data is cleared first, so that messages sent during the destruction do not lead back to
    // this object.
    if (mMainWindow && mMainWindow != mExternalParent) {
        os::SetWindowUserData(mMainWindow, nullptr);
        os::DestroyWindow(mMainWindow);
    }
    mSystemCursorTexture.reset();
    RegisterMemoryFile(kSystemCursorName, nullptr, 0);
    mTaskList.RemoveAll();
    // Whatever the application did not take down in its order goes now, the thread stopped.
    mWindowManager.reset();
    DeleteSoundManager();
    mFontDrawer.reset();
    mDisplay.reset();
    mStringTable.reset();
    // The global pointer is cleared only if it still names this object's manager, so one set by
    // somebody else survives.
    if (GetAssetManager() == mAssetManager.get()) ::SetAssetManager(nullptr);
    mAssetManager.reset();
}

// --- cursor thread ---

void TApplicationData::StartCursorThread() {
    // Cleared before the start, or the new thread could see the old value and end at once.
    mCursorThreadQuit = false;
    if (!mCursorThread.Start([this] { CursorThreadProc(); }, os::TThreadPriority::kTimeCritical)) {
        LogPrintf("Could not start the cursor thread");
    }
}

// Redraws the cursor about every 16 ms, at most some 62 times a second. An x of -1 from the
// display lengthens the wait to 250 ms; without a display, or during a movie, it keeps looking
// every 16 ms.
void TApplicationData::CursorThreadProc() {
    std::unique_lock<std::mutex> lock(mCursorWakeMutex);
    while (!mCursorThreadQuit) {
        uint32_t sleepMs = 16;
        TDisplaySeam* display = mCursorDisplay.load();
        TWindowManagerSeam* manager = mCursorWindowManager.load();
        if (display && manager && !manager->IsMovieShowing()) {
            // The mutex is free while drawing, so StopCursorThread can set the flag meanwhile. The
            // copied pointers stay valid, because the owners are destroyed only after Join has
            // seen this round finish.
            lock.unlock();
            os::TPoint drawn = display->UpdateMouseCursor(-1, -1);
            lock.lock();
            if (drawn.x == -1) sleepMs = 250;
        }
        // Waits on the flag, so stopping never waits out a long sleep.
        mCursorWake.wait_for(lock, std::chrono::milliseconds(sleepMs), [this] { return mCursorThreadQuit.load(); });
    }
}

void TApplicationData::StopCursorThread() {
    {
        // The flag changes under the mutex: otherwise the thread could test it, miss the
        // notification and sleep out its full time.
        std::lock_guard<std::mutex> lock(mCursorWakeMutex);
        mCursorThreadQuit = true;
        mCursorDisplay = nullptr;
        mCursorWindowManager = nullptr;
    }
    // The mutex is released by now, as the thread has to take it again to leave its wait; joining
    // with it held would hang.
    mCursorWake.notify_all();
    mCursorThread.Join();
}

// --- owned objects ---

bool TApplicationData::InitSound() {
    // The manager is made once, so a later call only runs Init again.
    if (!mSoundManager) {
        const TPlatformFactories& factories = GetPlatformFactories();
        if (factories.soundManager) mSoundManager = factories.soundManager();
    }
    if (!mSoundManager) {
        LogPrintf("No sound manager in this build; the program runs without sound");
        return false;
    }
    // Attached before Init, so a mute or pause by the host that is already in force reaches the
    // new manager.
    SetHostSound(mSoundManager.get());
    return mSoundManager->Init();
}

void TApplicationData::CreateDisplay() {
    const TPlatformFactories& factories = GetPlatformFactories();
    if (!mDisplay && factories.display) mDisplay = factories.display();
    // Once the thread has been told to quit, the display is no longer offered to it.
    if (!mCursorThreadQuit) mCursorDisplay = mDisplay.get();
}

void TApplicationData::DeleteWindowManager() {
    StopCursorThread();
    mWindowManager.reset();
}

void TApplicationData::DeleteSoundManager() {
    // The bridge keeps a plain pointer, so it has to let go before the manager is destroyed.
    SetHostSound(nullptr);
    mSoundManager.reset();
}
void TApplicationData::DeleteFontDrawer() { mFontDrawer.reset(); }

void TApplicationData::DeleteDisplay() {
    // The thread may be drawing through the display, so it ends first; the cursor textures are
    // then released while the display still exists.
    StopCursorThread();
    mCursorTexture.reset();
    mSystemCursorTexture.reset();
    mDisplay.reset();
}

void TApplicationData::DeleteStringTable() { mStringTable.reset(); }

void TApplicationData::DeleteAssetManager() {
    if (GetAssetManager() == mAssetManager.get()) ::SetAssetManager(nullptr);
    mAssetManager.reset();
}

// --- operations ---

void TApplicationData::SetEmbedded(os::TWindowHandle externalParent) {
    // The parent is kept here for sizes and the mouse scale, and handed to the bridge as the
    // target of its texts.
    mExternalParent = externalParent;
    mEmbedded = true;
    SetHostExternalParent(externalParent);
}

uint32_t TApplicationData::GetTime() const { return GetAppTime(); }

bool TApplicationData::DisplayIsFullScreen() {
    return mDisplay ? mDisplay->IsFullScreen() : os::IsWindowFullScreen(mMainWindow);
}

bool TApplicationData::DisplaySetFullScreen(bool fullScreen) {
    // Without a display layer the window itself goes full screen, so the switch still works.
    return mDisplay ? mDisplay->SetFullScreen(fullScreen) : os::SetWindowFullScreen(mMainWindow, fullScreen);
}

// In "-jw=" mode this reports the last wish sent to the host, because the own display stays
// windowed.
bool TApplicationData::IsFullScreen() { return IsJwMode(mCommandLine) ? GetHostFullScreen() : DisplayIsFullScreen(); }

// In "-jw=" mode the host makes the switch: the wish is sent and the own display is held in a
// window. True then means only that the wish was passed on, not that the host has followed it.
bool TApplicationData::SetFullScreen(bool fullScreen) {
    if (IsJwMode(mCommandLine)) {
        SendHostFullScreen(fullScreen);
        DisplaySetFullScreen(false);
        return true;
    }
    return DisplaySetFullScreen(fullScreen);
}

bool TApplicationData::SetDisplayMode(int width, int height, bool fullScreen) {
    if (IsJwMode(mCommandLine)) {
        SendHostFullScreen(fullScreen);
        fullScreen = false;
    }
    float mouseScale = 1.0f;
    if (mEmbedded) {
        os::TRect parent;
        if (width > 0 && os::GetClientRect(mExternalParent, parent)) {
            // Client width of the parent over the width of the mode: a parent 800 wide and a mode
            // 1024 wide give 0.78125. A width of zero or less, or a parent whose size cannot be
            // read, leaves the scale at 1.
            mouseScale = static_cast<float>(parent.right - parent.left) / static_cast<float>(width);
        }
        fullScreen = false;
    }
    mMouseScale = mouseScale;
    if (mDisplay) {
        mDisplay->SetDisplay(width, height, fullScreen, mExternalParent != nullptr);
    } else if (mMainWindow) {
        // No display layer yet: the window alone takes the mode, so the program can be seen.
        os::SetWindowPos(mMainWindow, 0, 0, width, height, os::kPosNoMove | os::kPosNoZOrder);
        os::ShowWindow(mMainWindow, os::kShowNormal);
        if (!mEmbedded) os::SetWindowFullScreen(mMainWindow, fullScreen);
    }
    // Made with the first display mode and not earlier, so the render path is tested after the
    // display has its mode. Later mode changes keep the same drawer.
    if (!mFontDrawer) {
        const TPlatformFactories& factories = GetPlatformFactories();
        if (factories.fontDrawer) mFontDrawer = factories.fontDrawer();
        if (mFontDrawer) {
            mFontDrawer->TestRenderPath();
            if (mDisplay) mDisplay->ClearRootWindow(width, height);
        }
    }
    return mDisplay ? mDisplay->DetectTexelOffset() : true;
}

void TApplicationData::SetCursor(const std::shared_ptr<TDeviceTexture>& texture, int hotspotX, int hotspotY) {
    // Stored even while the cursor is hidden or no display exists, so that ShowCursor can apply it
    // later.
    mCursorTexture = texture;
    mCursorHotspotX = hotspotX;
    mCursorHotspotY = hotspotY;
    if (!mCursorShown || !mDisplay) return;
    std::shared_ptr<TDeviceTexture> image = texture;
    // No texture means the built-in cursor, which is loaded on first need and then kept until the
    // display goes.
    if (!image) {
        if (!mSystemCursorTexture) mSystemCursorTexture = mDisplay->LoadSimpleTexture(kSystemCursorName);
        image = mSystemCursorTexture;
    }
    mDisplay->SetMouseCursor(image, hotspotX, hotspotY);
    // The engine draws the cursor now; the host must not draw its own as well.
    if (mMainWindow) os::SetWindowCursor(mMainWindow, os::TSystemCursor::kNone);
}

void TApplicationData::ShowCursor(bool show) {
    if (show == mCursorShown) return;
    // Has to change before SetCursor runs, which does nothing but store its values while this is
    // false.
    mCursorShown = show;
    if (show) {
        SetCursor(mCursorTexture, mCursorHotspotX, mCursorHotspotY);
        return;
    }
    if (mDisplay) mDisplay->ClearMouseCursor();
    if (mMainWindow) os::SetWindowCursor(mMainWindow, os::TSystemCursor::kNone);
}

bool TApplicationData::OpenUrl(const TString& url) {
    // A host program named by "-host=" is not started: only web links go out, to the
    // desktop's own opener.
    if (!os::OpenWebLink(url.CStr())) {
        LogPrintf("Could not open the link %s", url.CStr());
        return false;
    }
    return true;
}

bool TApplicationData::SetClipboardText(const TString& text) { return os::SetClipboardText(text.CStr()); }

TString TApplicationData::GetClipboardText() { return TString(os::GetClipboardText().c_str()); }

bool TApplicationData::IsForeground() { return mMainWindow && os::GetForegroundWindow() == mMainWindow; }

// Without a display there is no flip to wait for, so the answer is true and a waiting caller goes
// on.
bool TApplicationData::IsFlipDone() { return mDisplay ? mDisplay->IsFlipDone() : true; }

void TApplicationData::OnMouseActivate() {
    mMouseActivated = true;
    mMouseActivateTime = GetTime();
}

// The other end of TakeInstanceLock: a later copy leaves its request with the lock, and this copy
// has to call here regularly to notice it.
void TApplicationData::AnswerOtherCopies() {
    if (!mInstanceLock.TakeActivationRequest() || !mMainWindow) return;
    LogPrintf("Another copy was started: this window comes to the front");
    os::ShowWindow(mMainWindow, os::kShowNormal);
    os::SetForegroundWindow(mMainWindow);
}

void TApplicationData::KeepOnTop() {
    if (!mMainWindow) return;
    // Each line is said once until the call works again: the pump calls this on every idle
    // pass in full screen.
    if (!(os::GetWindowExStyle(mMainWindow) & os::kExStyleTopmost) && !mTopmostWarned) {
        LogPrintf("Window does NOT have topmost style");
        mTopmostWarned = true;
    }
    // Stays true when the window is already in front, so only a call that really failed is logged.
    // A failed SetForegroundWindow also skips the check for covering windows.
    bool raised = true;
    if (os::GetForegroundWindow() != mMainWindow) raised = os::SetForegroundWindow(mMainWindow);
    os::SetActiveWindow(mMainWindow);
    os::TRect rect;
    // A full-screen window belongs at 0, 0; one found elsewhere is shown again in its normal
    // state.
    if (os::GetWindowRect(mMainWindow, rect) && (rect.left != 0 || rect.top != 0)) {
        os::ShowWindow(mMainWindow, os::kShowNormal);
    }
    // Another program's window came over the full screen: ours goes back on top. It keeps
    // its place and size, which in full screen are the screen's (the display scales the
    // viewport to them).
    if (raised && os::IsWindowCovered(mMainWindow))
        raised = os::SetWindowPos(mMainWindow, 0, 0, 0, 0, os::kPosNoMove | os::kPosNoSize);
    if (!raised && !mRaiseFailureLogged)
        LogPrintf("Error using BringWindowToTop: %x", static_cast<unsigned>(os::GetLastWindowError()));
    // A success clears the flag, so a later failure is logged anew, while a run of failures gives
    // one line.
    mRaiseFailureLogged = !raised;
}

void TApplicationData::SetBuildTag() { SetConfig("buildtag", mInternalName); }

void TApplicationData::OnOutOfVideoMemory() {
    if (mDisplay) mDisplay->OnOutOfVideoMemory();
}

// The scale is written in either case, but the result is true only when the program is embedded,
// so callers can tell whether it applies.
bool TApplicationData::GetMouseScale(float& scale) const {
    scale = mMouseScale;
    return mEmbedded;
}
