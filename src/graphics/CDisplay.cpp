/*
 * Sets up the DirectDraw object with its front and back surfaces, for full screen or for a window,
 * and shows finished frames. Both creation methods drop the old display first and record the
 * window, the mode and the bounds once the surfaces exist. Full screen tries the devices in turn
 * until one passes all its steps; windowed mode uses device 0 and gives up at the first error.
 * Present then relies on mWindowed to choose between copying and flipping, and on mBounds for
 * where the copy goes.
 */
#include "graphics/CDisplay.h"

#include "core/Log.h"
#include "graphics/DisplayHost.h"
#include "graphics/TPlatform.h"
#include "os/system/MessageBox.h"
#include "os/window/Window.h"

#include <vector>

using namespace os::display;

bool CDisplay::sCreatedOnce = false;

namespace {

TResult FillBlack(TSurface& surface) {
    TBltFx fx;
    fx.mFillColor = 0;
    return surface.Blt(nullptr, nullptr, nullptr, kBltColorFill | kBltWait, &fx);
}

// A missing surface, or one that cannot describe itself, gives a default rectangle instead of an
// error.
TDisplayRect SurfaceRect(const std::shared_ptr<TSurface>& surface) {
    TSurfaceDesc desc;
    if (!surface || Failed(surface->GetSurfaceDesc(desc))) return {};
    return {0, 0, desc.mWidth, desc.mHeight};
}

// The depth to set among the modes of exactly width x height with more than 14 bits: the
// one asked for, else 16, else the first found; 0 when the size is not offered.
int32_t ChooseModeDepth(TDirectDraw& directDraw, int32_t width, int32_t height, int32_t bits) {
    std::vector<TSurfaceDesc> modes;
    if (Failed(directDraw.EnumDisplayModes(modes))) return 0;
    int32_t first = 0;
    bool has16 = false;
    for (const TSurfaceDesc& mode : modes) {
        const int32_t depth = static_cast<int32_t>(mode.mPixelFormat.mBitCount);
        if (mode.mWidth != width || mode.mHeight != height || depth <= 14) continue;
        if (depth == bits) return bits;
        if (depth == 16) has16 = true;
        if (!first) first = depth;
    }
    // Reached when no mode has the depth asked for: a request for 32 gets 16 from a list of 24 and
    // 16, and 24 from a list with 24 alone.
    return has16 ? 16 : first;
}

}  // namespace

TResult CDisplay::CreateFullScreen(os::TWindowHandle window, int32_t width, int32_t height, int32_t bits) {
    TDisplaySystem* system = mHost.GetDisplaySystem();
    if (!system) return kDisplayErrGeneric;
    ReleaseAll();
    const int32_t deviceCount = system->GetDisplayDeviceCount();
    for (int32_t device = 0;; ++device) {
        // Each failed step below continues to here, so whatever the previous device left half
        // built is released before the next one is tried, and also before giving up.
        ReleaseAll();
        if (device >= deviceCount) {
            LogPrintf("Failed to create a DirectDraw device after trying all GUIDs");
            // The box appears while no display has yet been created in this process; after that, a
            // failure is reported through the log and the result alone.
            if (!sCreatedOnce)
                os::ShowMessageBox(
                    "Sorry, but this product isn't compatible with your display. Try using a different display, if "
                    "you have the option.",
                    "Error", os::TMessageBoxButtons::kOk, os::TMessageBoxIcon::kError);
            return kDisplayErrNoDirectDrawHw;
        }
        if (Failed(system->CreateDirectDraw(device, mDirectDraw))) continue;
        TResult r = mDirectDraw->SetCooperativeLevel(kCoopExclusive | kCoopFullScreen);
        if (Failed(r)) continue;
        int32_t depth = bits;
        TDirectDrawCaps caps;
        // With less than 16777216 of total video memory, a request above 16 bits is lowered to 16.
        // When the capabilities cannot be read, the request stands.
        if (!Failed(mDirectDraw->GetCaps(caps)) && caps.mTotalVideoMemory < 16777216u && depth > 16) depth = 16;
        const int32_t modeDepth = ChooseModeDepth(*mDirectDraw, width, height, depth);
        if (!modeDepth || Failed(mDirectDraw->SetDisplayMode(width, height, modeDepth))) {
            LogPrintf("Failed to create screen at %d bpp.", depth);
            continue;
        }
        LogPrintf("Created screen at %d bpp.", modeDepth);
        // The window covers the screen in full screen (where the monitor offers the mode it
        // switches to it); a host that will not have it gets no full-screen display either.
        if (window && !os::SetWindowFullScreen(window, true, width, height)) {
            LogPrintf("The window cannot cover the screen; full screen fails");
            continue;
        }

        TSurfaceDesc desc;
        desc.mFlags = kSdCaps | kSdBackBufferCount;
        desc.mBackBufferCount = 1;
        desc.mCaps.mCaps = kCapsPrimarySurface | kCapsFlip | kCapsComplex | kCaps3DDevice;
        desc.mCaps.mCaps2 = kCaps2EnableAlphaChannel;
        r = mDirectDraw->CreateSurface(desc, mFront);
        if (Failed(r)) {
            ReportIfOutOfVideoMemory(r);
            LogPrintf("FAILED to create front buffer with DDSCAPS2_ENABLEALPHACHANNEL");
            // Second try without the alpha channel capability; the device is passed over only if
            // this fails too.
            desc.mCaps.mCaps2 = 0;
            r = mDirectDraw->CreateSurface(desc, mFront);
            if (Failed(r)) {
                ReportIfOutOfVideoMemory(r);
                continue;
            }
        }
        // The back buffer is not created separately: it came with the flip chain requested above
        // and is fetched from the front surface.
        TSurfaceCaps backCaps;
        backCaps.mCaps = kCapsBackBuffer;
        if (Failed(mFront->GetAttachedSurface(backCaps, mBack))) continue;
        mWindow = window;
        mWindowed = false;
        // Reads the size from mFront, so it has to follow the surface's creation.
        UpdateBounds();
        // Both surfaces are part of the flip chain, so both are cleared, or old memory contents
        // could show before the first frame is drawn.
        FillBlack(*mBack);
        FillBlack(*mFront);
        sCreatedOnce = true;
        return kDisplayOk;
    }
}

TResult CDisplay::CreateWindowed(os::TWindowHandle window, os::TWindowHandle clipperWindow, int32_t width,
                                 int32_t height, bool backBufferInVideoMemory, bool keepWindow) {
    (void)clipperWindow;  // the primary surface is the client area already: nothing to clip
    TDisplaySystem* system = mHost.GetDisplaySystem();
    if (!system) return kDisplayErrGeneric;
    ReleaseAll();
    TResult r = system->CreateDirectDraw(0, mDirectDraw);
    if (Failed(r)) return r;
    r = mDirectDraw->SetCooperativeLevel(kCoopNormal);
    if (Failed(r)) {
        ReleaseAll();
        return r;
    }
    // Back from full screen first: the window returns to where it was before.
    if (window) os::SetWindowFullScreen(window, false);
    if (!keepWindow && window) {
        // Other style bits survive; the window loses its pop-up style and gains a caption, a
        // sizing frame and a minimise box.
        const uint32_t style = (os::GetWindowStyle(window) & ~os::kStylePopup) | os::kStyleCaption |
                               os::kStyleThickFrame | os::kStyleMinimizeBox;
        os::SetWindowStyle(window, style, os::GetWindowExStyle(window) & ~os::kExStyleTopmost);
        os::TRect rect;
        os::GetWindowRect(window, rect);
        // A corner left of or above the origin is pulled back to it: left -8, top 30 becomes 0,
        // 30.
        os::SetWindowPos(window, rect.left < 0 ? 0 : rect.left, rect.top < 0 ? 0 : rect.top, width, height,
                         os::kPosNoZOrder);
    }
    TSurfaceDesc desc;
    desc.mFlags = kSdCaps;
    desc.mCaps.mCaps = kCapsPrimarySurface;
    r = mDirectDraw->CreateSurface(desc, mFront);
    if (Failed(r)) {
        ReleaseAll();
        return r;
    }
    // The description from the front surface is reused, so its flags and capabilities are replaced
    // to ask for a plain surface of the given size.
    desc.mFlags = kSdCaps | kSdWidth | kSdHeight;
    desc.mWidth = width;
    desc.mHeight = height;
    desc.mCaps.mCaps =
        kCapsOffscreenPlain | kCaps3DDevice | (backBufferInVideoMemory ? kCapsVideoMemory : kCapsSystemMemory);
    r = mDirectDraw->CreateSurface(desc, mBack);
    if (Failed(r)) {
        ReleaseAll();
        return r;
    }
    mWindow = window;
    mWindowed = true;
    UpdateBounds();
    // The front surface is not cleared here; the window shows the new picture with the first
    // Present.
    FillBlack(*mBack);
    sCreatedOnce = true;
    return kDisplayOk;
}

TResult CDisplay::Present() {
    if (!mFront || !mBack) return kDisplayErrGeneric;
    TResult r;
    // A flip still on its way is waited for; the bound keeps a device that never finishes
    // from hanging the frame.
    for (int attempt = 0;; ++attempt) {
        if (mWindowed) {
            TBltFx fx;
            fx.mFlags = kBltNoTearing;
            // Fills mBounds as UpdateBounds last measured it, so that must be called again when
            // the size of the front surface changes.
            r = mFront->Blt(&mBounds, mBack.get(), nullptr, kBltWait, &fx);
        } else {
            r = mFront->Flip(nullptr, 0);
        }
        // Any result other than "still drawing" ends the loop at once. After 1001 tries that
        // result itself goes back to the caller.
        if (r != kDisplayErrWasStillDrawing || attempt >= 1000) break;
    }
    // Restoring does not repeat the copy or flip, and the error is still returned, so the caller
    // can tell that this frame was not shown.
    if (r == kDisplayErrSurfaceLost) {
        mFront->Restore();
        mBack->Restore();
    }
    return r;
}

void CDisplay::UpdateBounds() { mBounds = SurfaceRect(mFront); }

// The surfaces go first, and the cooperative level is set back to normal while the DirectDraw
// object still exists. The getters hand out shared pointers, so a surface lives on while someone
// else holds one. mBounds and mWindowed keep their old values until the next creation. Called from
// the destructor, this version runs even if a derived class overrides it.
void CDisplay::ReleaseAll() {
    mBack.reset();
    mFront.reset();
    if (mDirectDraw) mDirectDraw->SetCooperativeLevel(kCoopNormal);
    mDirectDraw.reset();
    mWindow = nullptr;
}
