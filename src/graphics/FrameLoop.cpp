// Beginning and ending frames, noticing a lost or unusable display and bringing it back, and
// the permanent switch to the low-memory mode when video memory runs out.

#include "core/AppTime.h"
#include "core/File.h"
#include "core/Log.h"
#include "core/TAssetManager.h"
#include "core/XmlNode.h"
#include "graphics/DisplayHost.h"
#include "graphics/TPlatform.h"
#include "graphics/TRenderer.h"

#include <cstdlib>

using namespace os::display;

namespace {
// OutOfVideoMemory writes this file and ReadLowMemoryMarker reads it, which is how the low-memory
// choice outlives one run.
constexpr const char* kLowMemoryMarker = "common:display.xml";
}

// Without a Settings element mLowMemoryVideo keeps its value. With one, the attribute goes through
// atoi, so "1" turns the mode on and "0" or non-numeric text turns it off.
void TPlatform::ReadLowMemoryMarker() {
    TXmlNode document;
    document.ParseFile(kLowMemoryMarker);
    if (TXmlNode* settings = document.FindChild("Settings")) {
        mLowMemoryVideo = std::atoi(settings->GetAttribute("LowMemoryVideo").CStr()) != 0;
        LogPrintf("Low memory video card setting enabled!");
    }
}

void TPlatform::MarkBroken() {
    mBroken = true;
    mBrokenTime = GetAppTime();
}

// Not a pure query: when any of the three objects is missing it marks the platform broken, so
// later calls already fail on the first test.
bool TPlatform::IsDeviceReady() {
    if (mBroken) return false;
    if (mDirectDraw && mDirect3D && mDevice) return true;
    MarkBroken();
    return false;
}

// True means a scene is open and EndDraw must follow. After false mInScene is normally clear, and
// EndDraw then returns without touching the device.
bool TPlatform::BeginDraw(bool present) {
    if (!mDevice || mBroken) return false;
    if (!mHost.IsActive()) {
        // The pause keeps a caller that loops on BeginDraw from spinning while the program is in
        // the background.
        mHost.Sleep(200);
        return false;
    }
    if (present) mContext->PrepareFrame();
    TResult r = mDevice->BeginScene();
    if (r == kDisplayErrSurfaceLost) {
        LogPrintf("TRenderer::BeginDraw: DDERR_SURFACELOST on BeginScene");
        Restore();
        // Restore can return without a usable device, so both conditions are tested again before
        // the single retry.
        if (mBroken || !mDevice) {
            mInScene = false;
            return false;
        }
        r = mDevice->BeginScene();
        if (Failed(r)) {
            ReportIfOutOfVideoMemory(r);
            MarkBroken();
            mInScene = false;
            return false;
        }
    } else if (r != kDisplayOk) {
        ReportIfOutOfVideoMemory(r);
        mInScene = false;
        return false;
    }
    // Counts scenes begun since Restore last reset it. Restore reads a count below 3 as a sign
    // that restoring surfaces did not help.
    ++mWorkingCount;
    // The depth buffer is cleared with the whole target as viewport; the narrower drawing viewport
    // comes back afterwards.
    ApplyViewport(mTargetRect);
    mContext->ClearZBuffer();
    ApplyViewport(mViewport);
    mInScene = true;
    return true;
}

void TPlatform::EndDraw(bool present) {
    if (!mDevice || !mInScene) return;
    mInScene = false;
    TResult r = mDevice->EndScene();
    if (r == kDisplayErrSceneEndFailed) {
        MarkBroken();
        return;
    }
    ReportIfOutOfVideoMemory(r);
    // Presenting happens only after a successful EndScene. Its result replaces r, so the branches
    // below handle a failure from either call.
    if (present && !mHost.IsDrawingSuspended() && !Failed(r)) r = mContext->PresentFrame();
    if (r == kDisplayErrSurfaceLost) {
        Restore();
    } else if (Failed(r)) {
        ReportIfOutOfVideoMemory(r);
        LogPrintf("TPlatform::EndDraw: Unexpected error (see above) on UpdateFrame or EndScene");
        Restore();
    }
}

void TPlatform::Restore() {
    // Assets go first, because each path below that continues either rebuilds the display or
    // restores its surfaces.
    if (TAssetManager* assets = GetAssetManager()) assets->ReleaseAll();
    const int32_t width = mTargetRect.right, height = mTargetRect.bottom;
    if (!mDirectDraw || mOutOfVideoMemoryPending) {
        LogPrintf("TPlatformData::Restore: mDirectDraw NULL. Calling SetDisplay()");
        SetDisplay(width, height, mFullScreen, true, true, false);
        return;
    }
    TResult r = mDirectDraw->TestCooperativeLevel();
    if (Failed(r)) {
        if (!mHost.IsActive()) return;
        // Each round sleeps 500 ms. Only a lost exclusive mode is claimed again, and success leads
        // on to SetDisplay. Other errors leave r unchanged, so they last until i is 4, the fifth
        // round, about 2.5 seconds in; then a wrong mode goes on to SetDisplay and the rest give
        // up.
        for (int32_t i = 0;; ++i) {
            mHost.Sleep(500);
            if (r == kDisplayErrExclusiveModeAlreadySet) return;
            if (r == kDisplayErrNoExclusiveMode) r = mDirectDraw->SetCooperativeLevel(kCoopExclusive | kCoopFullScreen);
            if (i > 3) {
                if (r == kDisplayErrWrongMode) break;
                return;
            }
            if (!Failed(r)) break;
        }
        ReportIfOutOfVideoMemory(r);
        LogPrintf("Restore: Test Cooperative level failed. Calling SetDisplay");
        SetDisplay(width, height, mFullScreen, true, false, false);
        return;
    }
    if (mWorkingCount < 3) {
        if (!mHost.IsActive()) {
            MarkBroken();
            return;
        }
        LogPrintf("TPlatformData::Restore: Working count too small (%d). Calling SetDisplay()",
                  static_cast<int>(mWorkingCount));
        SetDisplay(width, height, mFullScreen, true, false, false);
        return;
    }
    mWorkingCount = 0;
    // Must be cleared before RestoreAssets, whose IsDeviceReady check refuses to work while the
    // platform is marked broken.
    mBroken = false;
    r = mDirectDraw->RestoreAllSurfaces();
    if (!Failed(r)) {
        RestoreAssets();
        mHost.InvalidateWindows();
        return;
    }
    if (r == kDisplayErrWrongMode) {
        LogPrintf("Restore: RestoreAllSurfaces resulted in DDERR_WRONGMODE. Calling SetDisplay.");
    } else {
        LogPrintf("RestoreAllSurfaces failed!\n");
        ReportIfOutOfVideoMemory(r);
    }
    SetDisplay(width, height, mFullScreen, true, false, false);
}

void TPlatform::RestoreAssets() {
    if (!IsDeviceReady()) {
        LogPrintf("RestoreAssets: DX broken");
        return;
    }
    // Assets come back before the restore tasks run, since a task may depend on them: the mouse
    // cursor's task uses its texture's surface.
    if (TAssetManager* assets = GetAssetManager()) assets->RestoreAll();
    mHost.RunRestoreTasks();
    mHost.InvalidateWindows();
}

// Acts once: if the mode is already on, from the marker or an earlier call, it returns. Otherwise
// the broken mark stops further frames, and the pending flag makes Restore rebuild the display
// through SetDisplay instead of restoring surfaces.
void TPlatform::OutOfVideoMemory() {
    if (mLowMemoryVideo) return;
    LogPrintf("OutOfVideoMemory triggered!");
    mLowMemoryVideo = true;
    MarkBroken();
    mOutOfVideoMemoryPending = true;
    TXmlNode settings("Settings");
    settings.SetAttribute("LowMemoryVideo", "1");
    const TString text = settings.ToString();
    // The switch holds for this run even when the marker cannot be written.
    if (TFile* file = FileOpen(kLowMemoryMarker, kFileWriteBinary)) {
        FileWrite(file, text.CStr(), text.Length());
        FileClose(file);
    }
}
