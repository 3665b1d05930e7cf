#pragma once
// The 3D interface of a display object: device enumeration, z-buffer formats, device creation.

#include "os/display/DisplayTypes.h"
#include "os/display/Surface.h"

#include <memory>
#include <vector>

namespace os::display {

struct TDisplayShared;
class TDevice;

class TDirect3D {
public:
    TResult EnumDevices(std::vector<TDeviceDesc>& devices) const;
    TResult EnumZBufferFormats(uint32_t deviceId, std::vector<TPixelFormat>& formats) const;
    // The device renders into `renderTarget`, a surface made with kCaps3DDevice.
    TResult CreateDevice(uint32_t deviceId, const std::shared_ptr<TSurface>& renderTarget,
                         std::shared_ptr<TDevice>& out);

private:
    friend class TDirectDraw;
    std::shared_ptr<TDisplayShared> mShared;
};

// The one device this layer offers: ours, in software, reported as hardware unless a test says not.
constexpr uint32_t kRasterDeviceId = 1;

}  // namespace os::display
