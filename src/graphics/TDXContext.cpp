/*
 * Builds the display, z-buffer and 3D device as one set and tears them down together. Create
 * starts from a full ReleaseAll, then goes from surfaces to device choice, z-buffer and device,
 * each step relying on the one before; a failure once the surfaces exist releases everything
 * again. Some failures also set members that change what a later Create tries or refuses, so a
 * caller can call again with other settings. ReleaseAll runs under the cursor mutex because the
 * cursor thread draws on the same surfaces.
 */
#include "graphics/TDXContext.h"

#include "core/Log.h"
#include "core/TTask.h"
#include "graphics/DisplayHost.h"
#include "graphics/MouseTextureListener.h"
#include "graphics/TPlatform.h"
#include "os/system/Guid.h"
#include "os/window/Window.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace os::display;

namespace {

uint32_t DepthFlag(uint32_t bits) {
    switch (bits) {
        case 8: return kDepthBits8;
        case 16: return kDepthBits16;
        case 24: return kDepthBits24;
        // Any depth other than 8, 16 or 24 is treated as 32.
        default: return kDepthBits32;
    }
}

TString HexBytes(const void* data, size_t size) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return TString(text.c_str());
}

// The random GUID, printed as four hex words, keeps the names of two contexts apart; other threads
// can open the mutex by this name.
std::string MutexName() {
    uint8_t guid[16];
    os::NewGuid(guid);
    uint32_t words[4];
    std::memcpy(words, guid, sizeof(words));
    char name[96];
    std::snprintf(name, sizeof(name), "TDXContextMouseMutex:%x:%x:%x:%x", words[0], words[1], words[2], words[3]);
    return name;
}

}  // namespace

// The mutex is opened by mCursorMutexName, so that member must stay declared ahead of mCursorMutex
// in the class: members are initialised in declaration order.
TDXContext::TDXContext(TDisplayHost& host)
    : mHost(host), mDisplay(host), mCursorMutexName(MutexName()), mCursorMutex(os::OpenNamedMutex(mCursorMutexName)) {
    ReadDesktopMode();
}

TDXContext::~TDXContext() {
    // The cursor task has to let go of this object before its surfaces and mutex disappear.
    if (mCursorTask) mCursorTask->ForgetContext();
    ReleaseAll();
}

void TDXContext::ReadDesktopMode() {
    TDisplaySystem* system = mHost.GetDisplaySystem();
    // Without a display system the earlier desktop values stay as they are.
    if (!system) return;
    const TDesktopInfo desktop = system->GetDesktop();
    mDesktopColours = desktop.mColours;
    mDesktopWidth = desktop.mWidth;
    mDesktopHeight = desktop.mHeight;
}

void TDXContext::ReleaseAll() {
    // Held to the end of the function, so the cursor thread cannot draw on a surface while it is
    // being released.
    os::TMutexLock lock(*mCursorMutex);
    mSaveUnder[0].reset();
    mSaveUnder[1].reset();
    mCursorSurface.reset();
    mCursorDrawn = false;
    mDevice.reset();
    mDirect3D.reset();
    mZBuffer.reset();
    mDisplay.ReleaseAll();
    os::InvalidateWindow(mHost.GetMainWindow());
    mCursorPosKnown = false;
}

TResult TDXContext::ClearZBuffer() {
    if (!mDevice) return kDisplayErrGeneric;
    return mDevice->Clear(0, nullptr, kClearZBuffer, 0, 1.0f, 0);
}

bool TDXContext::Create(os::TWindowHandle window, bool fullScreen, int32_t width, int32_t height, int32_t bits,
                        int32_t flags) {
    // Inside an external parent the context is forced into a window, and an earlier out-of-memory
    // verdict on windows is dropped so that it can be tried again.
    if (mHost.GetExternalParent()) {
        fullScreen = false;
        mNoWindowMemory = false;
    }
    ReleaseAll();
    ReadDesktopMode();
    const bool embedded = mHost.IsEmbedded();
    // A plain window must be smaller than the desktop both ways: 800 x 600 on an 800 x 600 desktop
    // is refused.
    if (!fullScreen && !embedded && !(mDesktopWidth > width && mDesktopHeight > height)) return false;
    // A colour count other than -1 rules out a window; 16 or fewer rules out full screen as well
    // and is remembered in mPalettisedUnusable.
    if (mDesktopColours != -1) {
        if (mDesktopColours <= 16) {
            mPalettisedUnusable = true;
            return false;
        }
        if (!fullScreen) return false;
    }
    if (mNoWindowMemory && !fullScreen) return false;

    float scale = 1.0f;
    mHost.GetMouseScale(scale);
    int32_t backWidth = width, backHeight = height;
    TResult r;
    if (fullScreen) {
        r = mDisplay.CreateFullScreen(window, width, height, bits);
    } else {
        // Only an embedded display scales its back buffer: 800 wide at scale 1.25 becomes 1000.
        if (embedded) {
            backWidth = static_cast<int32_t>(std::lround(width * scale));
            backHeight = static_cast<int32_t>(std::lround(height * scale));
        }
        r = mDisplay.CreateWindowed(window, mClipperWindow, backWidth, backHeight, mBackBufferInVideoMemory,
                                    (flags & 2) != 0);
        if (r == kDisplayErrOutOfVideoMemory) {
            // Makes later windowed calls fail early, at the test above, until an external parent
            // clears it.
            mNoWindowMemory = true;
            ReportIfOutOfVideoMemory(r);
        }
    }
    if (Failed(r)) return false;

    mDisplay.GetDirectDraw()->GetDisplayMode(mDisplayMode);
    if (Failed(mDisplay.GetDirectDraw()->GetDirect3D(mDirect3D))) {
        ReleaseAll();
        return false;
    }

    TSurfaceDesc backDesc;
    GetBackBuffer()->GetSurfaceDesc(backDesc);
    const uint32_t depthFlag = DepthFlag(backDesc.mPixelFormat.mBitCount);
    std::vector<TDeviceDesc> devices;
    mDirect3D->EnumDevices(devices);
    bool chosen = false;
    mHardwareDevice = false;
    // A device must render at the back buffer's depth and do Gouraud shading in RGB. A later match
    // replaces an earlier one, and the search ends at the first hardware device with transform and
    // lighting. Software devices are considered only when embedded.
    for (const TDeviceDesc& device : devices) {
        const bool hardware = (device.mDevCaps & kDevCapsHwRasterization) != 0;
        if (!(hardware || embedded)) continue;
        if (!(device.mRenderBitDepths & depthFlag)) continue;
        if (!(device.mShadeCaps & kShadeCapsColorGouraudRgb)) continue;
        mDeviceDesc = device;
        mHardwareDevice = hardware;
        chosen = true;
        if (hardware && (device.mDevCaps & kDevCapsHwTransformAndLight)) break;
    }
    if (!chosen || (!mHardwareDevice && !embedded)) {
        LogPrintf("TDXContext::Create failed! Could not find a hardware renderer.");
        ReleaseAll();
        return false;
    }

    std::vector<TPixelFormat> zFormats;
    mDirect3D->EnumZBufferFormats(mDeviceDesc.mDeviceId, zFormats);
    bool haveZFormat = false;
    for (const TPixelFormat& format : zFormats) {
        // Comparing for equality turns away formats that carry further flags beside the depth one.
        if (format.mFlags == kPfZBuffer && format.mBitCount >= 16) {
            mZBufferFormat = format;
            haveZFormat = true;
            break;
        }
    }
    if (!haveZFormat) {
        ReleaseAll();
        return false;
    }
    TSurfaceDesc zDesc;
    zDesc.mFlags = kSdCaps | kSdWidth | kSdHeight | kSdPixelFormat;
    zDesc.mWidth = backDesc.mWidth;
    zDesc.mHeight = backDesc.mHeight;
    zDesc.mPixelFormat = mZBufferFormat;
    // The z-buffer lives where its device works: video memory for hardware, system memory for
    // software.
    zDesc.mCaps.mCaps = kCapsZBuffer | (mHardwareDevice ? kCapsVideoMemory : kCapsSystemMemory);
    r = mDisplay.GetDirectDraw()->CreateSurface(zDesc, mZBuffer);
    if (Failed(r)) {
        if (r == kDisplayErrOutOfVideoMemory && !fullScreen) mNoWindowMemory = true;
        ReportIfOutOfVideoMemory(r);
        ReleaseAll();
        return false;
    }
    // All colour bits set, which is white: 0xFFFF for a 5-6-5 back buffer.
    mColourKey = backDesc.mPixelFormat.mRedMask | backDesc.mPixelFormat.mGreenMask | backDesc.mPixelFormat.mBlueMask;
    // Attached before the device is created, because a Direct3D device picks up the z-buffer from
    // its render target at creation.
    GetBackBuffer()->AddAttachedSurface(mZBuffer);

    r = mDirect3D->CreateDevice(mDeviceDesc.mDeviceId, GetBackBuffer(), mDevice);
    if (Failed(r)) {
        // Passed to CreateWindowed by the next attempt.
        if (r == kDisplayErrSurfaceNotInVidMem) mBackBufferInVideoMemory = true;
        if (r == kDisplayErrNoPaletteAttached) mDesktopColours = 32;
        ReportIfOutOfVideoMemory(r);
        ReleaseAll();
        return false;
    }
    ResetMouseCursor();
    TDeviceDesc caps;
    mDevice->GetCaps(caps);
    if (caps.mMaxTextureWidth < 1024 || caps.mMaxTextureHeight < 1024) {
        LogPrintf("TDXContext::Create - context does not support 1024x1024 textures! Failing!");
        ReleaseAll();
        return false;
    }
    LogDeviceIdentifier();
    return true;
}

void TDXContext::LogDeviceIdentifier() {
    TDeviceIdentifier id;
    GetDirectDraw()->GetDeviceIdentifier(id);
    // Ends both texts inside their arrays before they are printed with %s.
    id.mDriver[sizeof(id.mDriver) - 1] = 0;
    id.mDescription[sizeof(id.mDescription) - 1] = 0;
    const TString text = TString::Format(
        "Device identifier:  \n  Driver: '%s'\n  Description: '%s'\n  Version: %x:%x\n  Vendor ID: %x (%d)\n  "
        "Device ID: %x (%d)\n  SubSys:  : %x (%d)\n  Revision:  %x (%d)\n  GUID:      %x:%x:%x:%x\n",
        id.mDriver, id.mDescription, id.mDriverVersionHigh, id.mDriverVersionLow, id.mVendorId, id.mVendorId,
        id.mDeviceId, id.mDeviceId, id.mSubSysId, id.mSubSysId, id.mRevision, id.mRevision, id.mGuid[0], id.mGuid[1],
        id.mGuid[2], id.mGuid[3]);
    LogPrintf("%s", text.CStr());
    TDirectDrawCaps ddCaps;
    GetDirectDraw()->GetCaps(ddCaps);
    // Appends, so the text grows with each successful Create.
    mDeviceInfo = mDeviceInfo + text + TString::Format("DDCAPS: %s\n", HexBytes(&ddCaps, sizeof(ddCaps)).CStr()) +
                  TString::Format("D3DDESC: %s\n", HexBytes(&mDeviceDesc, sizeof(mDeviceDesc)).CStr());
}
