// Creating and re-creating the display: window or full screen, embedding in a host's window,
// the fallback chain with its message boxes, and the device's default states.

#include "core/AppTime.h"
#include "core/Log.h"
#include "core/TAssetManager.h"
#include "graphics/DisplayHost.h"
#include "graphics/TPlatform.h"
#include "os/system/MessageBox.h"
#include "os/window/Window.h"

#include <cmath>

using namespace os::display;

namespace {

// Builds the display and rebuilds it when its size or mode changes. SetDisplay picks window or
// full screen from the host's answers and the desktop's limits, drops the old device objects, gets
// new ones from mContext, then sets states, projection, material and assets in that order. If
// creation fails it may hand over to FallBack, which calls SetDisplay again in the other mode;
// mFallbackInProgress keeps the two from calling each other without end. mBroken and mFatal carry
// a failure over to later calls. The one TPlatform lives here, and SetDisplayHost must come before
// Create.
TPlatform* gPlatform = nullptr;
TDisplayHost* gDisplayHost = nullptr;
TTextureDataFactory gTextureDataFactory = nullptr;
TPixelFormatCacheReset gPixelFormatCacheReset = nullptr;

void Box(const char* text, os::TMessageBoxIcon icon = os::TMessageBoxIcon::kNone) {
    os::ShowMessageBox(text, "Error", os::TMessageBoxButtons::kOk, icon);
}

}  // namespace

// The pointer is borrowed: nothing here deletes the host, and the platform goes on using it, so it
// must outlive the platform.
void SetDisplayHost(TDisplayHost* host) { gDisplayHost = host; }
TDisplayHost* GetDisplayHost() { return gDisplayHost; }

// Takes the result of a device call and reacts to one code; other failures pass silently, and so
// does this one while no platform exists.
void ReportIfOutOfVideoMemory(TResult result) {
    if (result == kDisplayErrOutOfVideoMemory && gPlatform) gPlatform->OutOfVideoMemory();
}

// Returns the existing platform if there is one. Without a host it makes nothing and returns null,
// so callers have to check.
TPlatform* TPlatform::Create() {
    if (!gPlatform && gDisplayHost) gPlatform = new TPlatform(*gDisplayHost);
    return gPlatform;
}

TPlatform* TPlatform::GetInstance() { return gPlatform; }

// Clearing the pointer lets a later Create build a new platform instead of handing out the deleted
// one.
void TPlatform::Destroy() {
    delete gPlatform;
    gPlatform = nullptr;
}

TPlatform::TPlatform(TDisplayHost& host) : mHost(host), mContext(std::make_unique<TDXContext>(host)) {
    mProjection = TMatrix4::Identity();
    ReadLowMemoryMarker();
}

// The render-target texture goes first, while the context that holds the device still exists.
TPlatform::~TPlatform() {
    mRenderTargetTexture.reset();
    mContext.reset();
}

// The hooks sit in file-level variables, so they outlast a destroyed platform. Passing null
// switches a hook off again.
void TPlatform::SetTextureDataHooks(TTextureDataFactory factory, TPixelFormatCacheReset reset) {
    gTextureDataFactory = factory;
    gPixelFormatCacheReset = reset;
}

TDxTextureData* TPlatform::CreateTextureData() { return gTextureDataFactory ? gTextureDataFactory() : nullptr; }

// mFatal is set before the call because a test host's Exit returns. Callers therefore return right
// after this, and later SetDisplay calls stop at their mFatal check.
void TPlatform::ExitProcess(int32_t code) {
    mFatal = true;
    mHost.Exit(code);
}

// The negated comparison turns away zero, negative and NaN scales alike; each of them counts as 1.
float TPlatform::EmbeddedScale() const {
    float scale = 1.0f;
    if (!mHost.GetMouseScale(scale) || !(scale > 0.0f)) return 1.0f;
    return scale;
}

void TPlatform::GetDisplaySize(int32_t& width, int32_t& height, bool& fullScreen) const {
    width = mTargetRect.right - mTargetRect.left;
    height = mTargetRect.bottom - mTargetRect.top;
    fullScreen = mFullScreen;
}

// False means a window was refused: palettised desktop, no memory for it, or a picture as large as
// the desktop (800 wide on an 800-wide desktop). True means only that the request was passed on,
// since an unforced SetDisplay returns early while the application is inactive.
bool TPlatform::SetFullScreen(bool fullScreen) {
    const int32_t width = mTargetRect.right, height = mTargetRect.bottom;
    if (!fullScreen && (mContext->GetDesktopColours() != -1 || width >= mContext->GetDesktopWidth() ||
                        height >= mContext->GetDesktopHeight() || mContext->HasNoWindowMemory()))
        return false;
    SetDisplay(width, height, fullScreen, false, false, false);
    return true;
}

// Until the old assets are released, an early return leaves the present display standing. After
// that point there is no device until creation succeeds, so code that draws must cope with a null
// mDevice.
void TPlatform::SetDisplay(int32_t width, int32_t height, bool fullScreen, bool force, bool quiet, bool hostedChild) {
    if (mHost.IsPortalWindowedOnly()) {
        fullScreen = false;
        quiet = true;
    }
    // Comes after the portal rule and so overrides it: with the low-memory marker even a
    // windowed-only edition asks for full screen.
    if (mLowMemoryVideo) fullScreen = true;
    if (!mHost.IsActive() && !force) return;
    const os::TWindowHandle window = mHost.GetMainWindow();
    const os::TWindowHandle parent = mHost.GetExternalParent();
    if (mHost.IsEmbedded() && !mHost.IsTestHost() && parent) {
        // The host may have closed its window meanwhile; a child without its parent has nowhere to
        // show, so the process ends.
        if (!os::IsWindow(parent)) {
            LogPrintf("Error: mExternalWindowParent is lost, exiting!");
            ExitProcess(-1);
            return;
        }
        if (fullScreen) {
            // Full screen leaves the host's window; a windowed display goes back into it.
            os::SetParent(window, nullptr);
        } else {
            // Remembered for later: it changes the last argument of Create and skips the centring,
            // showing and focusing of an own window.
            hostedChild = true;
            os::SetParent(window, parent);
            os::TRect client;
            os::GetClientRect(parent, client);
            // The child fills the parent's client area whatever width and height were asked for;
            // those two still set the size of the picture.
            os::SetWindowPos(window, 0, 0, client.right - client.left, client.bottom - client.top, os::kPosNoZOrder);
        }
        mContext->SetClipperWindow(window);
        os::SetWindowStyle(window, fullScreen ? os::kStylePopup : os::kStyleChild | os::kStyleVisible,
                           fullScreen ? os::kExStyleTopmost : 0);
    } else if (mHost.IsEmbedded()) {
        mContext->SetClipperWindow(nullptr);
    }
    // Reached again after a fatal error when the host's Exit came back, or after FallBack gave up.
    if (mFatal) {
        ExitProcess(-1);
        return;
    }
    // In a host's window a failed display is tried again at most once a second.
    if (parent && mBroken && static_cast<uint32_t>(GetAppTime() - mBrokenTime) < 1000) return;
    mWorkingCount = 0;

    // Any value but -1 counts as a palettised desktop, on which no window can run. A hosted
    // display cannot leave its host's window and ends here, while a standalone one goes full
    // screen.
    if (!fullScreen && mContext->GetDesktopColours() != -1) {
        if (parent) {
            os::ShowMessageBox(
                "You cannot run this application when your video mode is 8 bits or less. Change your "
                "display settings and run again.",
                "Error", os::TMessageBoxButtons::kOk, os::TMessageBoxIcon::kWarning);
            ExitProcess(-1);
            return;
        }
        LogPrintf("SetDisplay Forcing Fullscreen (PALLETTED)");
        fullScreen = true;
    }
    // Compared after the palette rule, so a window request already turned into full screen is seen
    // as no change. The size and memory rules come later and are not covered by this test.
    if (fullScreen == mFullScreen && width == mTargetRect.right && height == mTargetRect.bottom && mDevice && !force)
        return;
    // The scaled picture must be strictly smaller than the desktop both ways. 800x600 at scale 1.5
    // needs 1200x900, which fits 1280x1024 but not 1024x768.
    if (!fullScreen && !mHost.IsHostControlledPortal()) {
        const float scale = EmbeddedScale();
        const int32_t scaledWidth = static_cast<int32_t>(width * scale);
        const int32_t scaledHeight = static_cast<int32_t>(height * scale);
        if (!(scaledWidth < mContext->GetDesktopWidth() && scaledHeight < mContext->GetDesktopHeight())) {
            if (parent) {
                os::ShowMessageBox(
                    "You cannot run this application at your current screen resolution. Change your "
                    "display settings and run again.",
                    "Error", os::TMessageBoxButtons::kOk, os::TMessageBoxIcon::kWarning);
                ExitProcess(-1);
                return;
            }
            LogPrintf("SetDisplay Forcing Fullscreen (SMALL)");
            fullScreen = true;
        }
    }
    if (!fullScreen && mContext->HasNoWindowMemory()) {
        if (parent) {
            os::ShowMessageBox(
                "You cannot run this application at your current screen resolution or bit depth (out "
                "of memory). Change your display settings and run again.",
                "Error", os::TMessageBoxButtons::kOk, os::TMessageBoxIcon::kWarning);
            ExitProcess(-1);
            return;
        }
        LogPrintf("SetDisplay Forcing Fullscreen (MEMORY)");
        fullScreen = true;
    }

    // Assets are let go while the old device still exists, before the references below are
    // dropped.
    if (TAssetManager* assets = GetAssetManager()) assets->ReleaseAll();
    mHost.SetDisplayChangedPending();
    // A hosted window got its style further up, and a test host's window keeps the one it has.
    if (!parent)
        os::SetWindowStyle(window,
                           fullScreen
                               ? os::kStylePopup
                               : os::kStyleCaption | os::kStyleSysMenu | os::kStyleThickFrame | os::kStyleMinimizeBox,
                           os::kExStyleAppWindow | (fullScreen ? os::kExStyleTopmost : 0));

    mFullScreen = fullScreen;
    // The rectangles start at 0,0, so right and bottom equal width and height; the no-change test
    // above and SetFullScreen read them that way.
    mViewport = mTargetRect = mSavedTargetRect = mClipRect = TRect(0, 0, width, height);
    // Saved viewports were measured against the old target and would be wrong on the new one.
    mViewportStack.clear();
    // This object's own references go before the context releases its side; one left behind would
    // keep the old device objects alive while new ones are made.
    mDirectDraw.reset();
    mDirect3D.reset();
    mDevice.reset();
    mRenderTarget.reset();
    mBackBuffer.reset();
    mBroken = false;
    mContext->ReleaseAll();

    // Shown between the two displays, when the old one is already gone, and cleared so that it
    // appears once per request.
    if (mOutOfVideoMemoryPending) {
        os::ShowMessageBox(
            "Your video card doesn't have enough memory in the current mode. Changing to another "
            "mode. This setting will be saved so you won't see this box again. This will take less "
            "than a minute. Press OK to continue.",
            "Reconfiguring", os::TMessageBoxButtons::kOk, os::TMessageBoxIcon::kWarning);
        mOutOfVideoMemoryPending = false;
    }

    if (!mContext->Create(window, fullScreen, width, height, mLowMemoryVideo ? 16 : 32, hostedChild ? 3 : 1)) {
        if (mContext->IsPalettisedUnusable()) {
            if (!quiet)
                Box("DirectX requires that you have your screen set to 256 color mode or higher for any DirectX "
                    "application to run. Please go to your control panel and select 256 color mode or install new "
                    "video drivers to run this game. Exiting.");
            ExitProcess(-1);
            return;
        }
        // A hosted display does not fall back to the other mode; it is marked broken, and the
        // once-a-second test above lets a later call try again.
        if (parent) {
            MarkBroken();
            return;
        }
        // Creation can fail merely because another program is in front, so the mode is not blamed
        // for it. Inside a fallback this test is skipped and the chain runs to its end.
        if (!mFallbackInProgress && !(mHost.IsActive() && mHost.IsForeground())) {
            LogPrintf("SetDisplay marking DirectX Broken: %s, %s", mHost.IsActive() ? "ACTIVE" : "INACTIVE",
                      mHost.IsForeground() ? "FOREGROUND" : "BACKGROUND");
            MarkBroken();
            return;
        }
        FallBack(width, height, fullScreen, force, quiet);
        return;
    }

    // Success ends the chain, so a failure at some later mode change gets its own second attempt.
    mFallbackInProgress = false;
    if (!hostedChild) {
        if (!fullScreen) {
            os::TRect rect;
            // A window still at the screen's corner is taken as not yet placed and is centred; one
            // that stands elsewhere keeps its position.
            if (os::GetWindowRect(window, rect) && rect.left == 0 && rect.top == 0) CentreWindow();
        }
        os::ShowWindow(window, os::kShowShow);
        if (fullScreen) os::SetFocus(window);
    }
    mDirectDraw = mContext->GetDirectDraw();
    mDirect3D = mContext->GetDirect3D();
    mDevice = mContext->GetDevice();
    TDeviceDesc caps;
    mDevice->GetCaps(caps);
    mSeparateTextureMemories = (caps.mDevCaps & kDevCapsSeparateTextureMemories) != 0;
    // A limit of 0 does not count as one. A card allowing at most 8:1 is treated as square-only,
    // one allowing 64:1 is not.
    mSquareTexturesOnly = (caps.mTextureCaps & kTextureCapsSquareOnly) != 0 ||
                          (caps.mMaxTextureAspectRatio != 0 && caps.mMaxTextureAspectRatio < 64);
    mDevice->GetRenderTarget(mRenderTarget);
    // A new device draws to its back buffer, so the target it reports now is remembered as such
    // before drawing is redirected to a texture.
    mBackBuffer = mRenderTarget;
    SetDefaultStates();
    if (gPixelFormatCacheReset) gPixelFormatCacheReset();
    // A display made again while the program runs shows its last picture at once; the first
    // display of a program that has loaded nothing has none to show.
    const TAssetManager* assets = GetAssetManager();
    if (assets && !assets->IsEmpty() && mHost.HasWindowManager() && !mHost.IsDrawingSuspended())
        mContext->PresentFrame();
    if (IsDeviceReady()) {
        mDevice->SetTransform(TTransformState::kWorld, TMatrix4::Identity());
        mDevice->SetTransform(TTransformState::kView, TMatrix4::Identity());
        SetDefaultProjection();
        mDevice->SetRenderState(TRenderState::kAmbient, 0xFFFFFFFFu);
        TMaterial material;
        material.mDiffuse = {1, 1, 1, 1};
        material.mAmbient = {0.5f, 0.5f, 0.5f, 1};
        material.mSpecular = {1, 1, 1, 1};
        material.mEmissive = {0, 0, 0, 1};
        material.mPower = 1;
        mDevice->SetMaterial(material);
        // The built-in arrow is set at most once per platform, so a cursor the application later
        // removes on purpose does not come back at the next mode change.
        if (!mCursorDefaulted && !mContext->HasCursorImage()) {
            mCursorDefaulted = true;
            mHost.SetDefaultCursor(2, 2);
        }
        // Assets need the new device, and the windows are redrawn after them because the old
        // picture is lost.
        RestoreAssets();
        mHost.InvalidateWindows();
    }
}

// After a failed creation in the foreground: say why, and try the other mode once.
bool TPlatform::FallBack(int32_t width, int32_t height, bool fullScreen, bool force, bool quiet) {
    // These are asked again because Create may have found the memory shortage itself, and because
    // a host-controlled portal skips the size test in SetDisplay.
    const bool palettised = mContext->GetDesktopColours() != -1;
    const bool small = !(width < mContext->GetDesktopWidth() && height < mContext->GetDesktopHeight());
    const bool noMemory = mContext->HasNoWindowMemory();
    if (!fullScreen && (palettised || small || noMemory)) {
        if (!quiet) {
            if (palettised)
                Box("Cannot run in 256 color mode or lower in a window. Switching to full screen.");
            else if (small)
                Box("Cannot run in a window when your desktop is set to 800x600 or lower resolution. Switching to "
                    "full screen.");
            else
                Box("Cannot run in a window: Insufficient video memory. Switching to full screen.");
        }
        // Set before the nested call: if full screen fails too, the next FallBack ends the chain
        // instead of trying a window again.
        mFallbackInProgress = true;
        SetDisplay(width, height, true, force, false, false);
        return true;
    }
    // Second failure in a row. For example, windowed fails, full screen is tried and fails, and
    // control arrives here; this box appears even when quiet.
    if (mFallbackInProgress) {
        LogPrintf("ERROR FALLBACK FAILED");
        Box("Failed to initialize window. Please try running the game again. If that doesn't help, try changing the "
            "screen resolution and color depth. If that fails, then your video card does not support this game.",
            os::TMessageBoxIcon::kError);
        mHost.PostQuit();
        // PostQuit only queues a message, so the flag stops further SetDisplay calls until the
        // queue is read.
        mFatal = true;
        return false;
    }
    mFallbackInProgress = true;
    if (fullScreen) {
        SetDisplay(width, height, false, force, false, false);
        if (!quiet)
            Box("Failed to initialize full screen mode. Your video card is not supported. Trying to run in a window.");
    } else {
        if (!quiet) Box("Failed to initialize windowed mode. Trying full screen.");
        SetDisplay(width, height, true, false, false, false);
    }
    return true;
}

// Half the spare space goes on each side: an 816-wide window on a 1920-wide monitor gets left =
// 552, plus the monitor's own left edge. The zero size is ignored because of kPosNoSize.
void TPlatform::CentreWindow() {
    const os::TWindowHandle window = mHost.GetMainWindow();
    os::TRect rect, monitor;
    if (!os::GetWindowRect(window, rect) || !os::GetMonitorRect(window, monitor)) return;
    // A window larger than its monitor keeps its top-left corner on it.
    const int32_t left = monitor.left + std::max(0, (monitor.right - monitor.left - (rect.right - rect.left)) / 2);
    const int32_t top = monitor.top + std::max(0, (monitor.bottom - monitor.top - (rect.bottom - rect.top)) / 2);
    os::SetWindowPos(window, left, top, 0, 0, os::kPosNoSize | os::kPosNoActivate | os::kPosNoZOrder);
}

// Needs a live mDevice, which it uses unchecked; SetDisplay calls it just after fetching one.
void TPlatform::SetDefaultStates() {
    TDevice& d = *mDevice;
    d.SetRenderState(TRenderState::kAmbient, 0xFFFFFFFFu);
    d.SetRenderState(TRenderState::kZEnable, 1);
    d.SetRenderState(TRenderState::kZWriteEnable, 1);
    d.SetRenderState(TRenderState::kColorVertex, 1);
    d.SetRenderState(TRenderState::kLighting, 1);
    d.SetRenderState(TRenderState::kNormalizeNormals, 1);
    // With the four sources set to the material, lighting ignores vertex colours even though
    // kColorVertex is on.
    d.SetRenderState(TRenderState::kDiffuseMaterialSource, kMaterialSourceMaterial);
    d.SetRenderState(TRenderState::kAmbientMaterialSource, kMaterialSourceMaterial);
    d.SetRenderState(TRenderState::kSpecularMaterialSource, kMaterialSourceMaterial);
    d.SetRenderState(TRenderState::kEmissiveMaterialSource, kMaterialSourceMaterial);
    // Ordinary transparency: a source alpha of 0.25 gives a quarter of the new colour and three
    // quarters of the old.
    d.SetRenderState(TRenderState::kSourceBlend, kBlendSourceAlpha);
    d.SetRenderState(TRenderState::kDestBlend, kBlendInvSourceAlpha);
    d.SetRenderState(TRenderState::kAlphaBlendEnable, 1);
    d.SetRenderState(TRenderState::kWrap0, 0);
    d.SetTextureStageState(0, TTextureStageState::kMagFilter, kFilterLinear);
    d.SetTextureStageState(0, TTextureStageState::kMinFilter, kFilterLinear);
    d.SetTextureStageState(0, TTextureStageState::kMipFilter, kFilterLinear);
    d.SetTextureStageState(0, TTextureStageState::kColorArg1, kTaTexture);
    d.SetTextureStageState(0, TTextureStageState::kColorArg2, kTaCurrent);
    d.SetTextureStageState(0, TTextureStageState::kColorOp, kTopModulate);
    d.SetTextureStageState(0, TTextureStageState::kAlphaArg1, kTaTexture);
    d.SetTextureStageState(0, TTextureStageState::kAlphaArg2, kTaCurrent);
    d.SetTextureStageState(0, TTextureStageState::kAlphaOp, kTopModulate);
    // With reference 1 and greater-or-equal, pixels of alpha 0 are dropped and alpha 1 of 255
    // still draws.
    d.SetRenderState(TRenderState::kAlphaTestEnable, 1);
    d.SetRenderState(TRenderState::kAlphaRef, 1);
    d.SetRenderState(TRenderState::kAlphaFunc, kCmpGreaterEqual);
    d.SetRenderState(TRenderState::kShadeMode, kShadeGouraud);
    mProjectionDirty = true;
}

// The perspective projection that stands until the first 2D draw replaces it.
void TPlatform::SetDefaultProjection() {
    const TRect& v = mViewport;
    // The part of the viewport that can be seen; the view is cut down to it rather than squeezed
    // into it.
    TRect q = TRect::Intersect(TRect::Intersect(v, mTargetRect), mClipRect);
    const float vw = static_cast<float>(v.right - v.left), vh = static_cast<float>(v.bottom - v.top);
    const float qw = static_cast<float>(q.right - q.left), qh = static_cast<float>(q.bottom - q.top);
    // An empty rectangle would divide by zero below, so the projection in force simply stays.
    if (vw <= 0 || vh <= 0 || qw <= 0 || qh <= 0) return;
    float fov = 3.14159265f / 4.0f;
    // Narrows the angle so that objects keep their size when part of the height is cut off: at
    // half height, 45 degrees becomes about 23.4, not 22.5, since the tangent is what scales.
    if (qh != vh) fov = 2.0f * std::atan(std::tan(fov / 2.0f) * (qh / vh));
    // Moves the centre of view to the visible part. With a viewport 0 to 800 and 400 to 800
    // visible, x is (0 + 400) / 800 = 0.5.
    const TVec2 shift(((q.right - v.right) + (q.left - v.left)) / vw, ((q.bottom - v.bottom) + (q.top - v.top)) / vh);
    TMat4 perspective;
    perspective.SetPerspective(mNearPlane, mFarPlane, fov, qh / qw, shift);
    TMatrix4 m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = perspective.m[r][c];
    // SetProjection also marks the projection dirty, which is what lets the first 2D draw put its
    // own in place.
    SetProjection(m);
}

// Does nothing before the first display or after a failed creation, when there is no DirectDraw
// object.
void TPlatform::FlipToGdiSurface() {
    if (mDirectDraw) mDirectDraw->FlipToGDISurface();
}

// True tells the caller that the system cursor is now off, because a cursor image is drawn instead
// or the application hides its cursor. On false the system cursor is left as it was.
bool TPlatform::HideSystemCursor() {
    if (mContext->HasCursorImage() || mHost.IsCursorHidden()) {
        os::SetSystemCursor(os::TSystemCursor::kNone);
        return true;
    }
    return false;
}
