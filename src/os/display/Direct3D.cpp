/*
 * Offers one software device, known by kRasterDeviceId; other ids get kDisplayErrNotFound. A new
 * device receives the shared display state first and its render target second, and reaches the
 * caller only if SetRenderTarget succeeds.
 */
#include "os/display/Direct3D.h"

#include "os/display/Device.h"
#include "os/display/DisplayShared.h"
#include "os/display/PixelFormat.h"

namespace os::display {

TResult TDirect3D::EnumDevices(std::vector<TDeviceDesc>& devices) const {
    devices.clear();
    TDevice probe;
    probe.mShared = mShared;
    TDeviceDesc desc;
    probe.GetCaps(desc);
    desc.mDeviceId = kRasterDeviceId;
    devices.push_back(desc);
    return kDisplayOk;
}

TResult TDirect3D::EnumZBufferFormats(uint32_t deviceId, std::vector<TPixelFormat>& formats) const {
    formats.clear();
    if (deviceId != kRasterDeviceId) return kDisplayErrNotFound;
    formats = {FormatZBuffer16(), FormatZBuffer32()};
    return kDisplayOk;
}

TResult TDirect3D::CreateDevice(uint32_t deviceId, const std::shared_ptr<TSurface>& renderTarget,
                                std::shared_ptr<TDevice>& out) {
    out.reset();
    if (deviceId != kRasterDeviceId) return kDisplayErrNotFound;
    // TDevice's constructor is private, so std::make_shared could not call it; friendship lets
    // this new expression do so.
    std::shared_ptr<TDevice> device(new TDevice());
    device->mShared = mShared;
    TResult r = device->SetRenderTarget(renderTarget, 0);
    if (Failed(r)) return r;
    out = device;
    return kDisplayOk;
}

}  // namespace os::display
