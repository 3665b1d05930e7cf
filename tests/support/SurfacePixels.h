#pragma once
// Reading a display surface back as 0xAARRGGBB words (alpha 255 where the format has none),
// for the suites that check what was drawn.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "os/display/Display.h"

inline std::vector<uint32_t> ReadSurfacePixels(os::display::TSurface& s, int32_t* width = nullptr,
                                               int32_t* height = nullptr) {
    using namespace os::display;
    TSurfaceDesc d;
    EXPECT_EQ(s.Lock(nullptr, d, kLockWait | kLockReadOnly), kDisplayOk);
    TFormatCodec c = TFormatCodec::For(d.mPixelFormat);
    std::vector<uint32_t> out(static_cast<size_t>(d.mWidth) * d.mHeight);
    for (int32_t y = 0; y < d.mHeight; ++y)
        for (int32_t x = 0; x < d.mWidth; ++x)
            out[static_cast<size_t>(y) * d.mWidth + x] =
                c.Decode(c.Load(static_cast<uint8_t*>(d.mSurface) + y * d.mPitch + x * c.mBytes));
    s.Unlock(nullptr);
    if (width) *width = d.mWidth;
    if (height) *height = d.mHeight;
    return out;
}
