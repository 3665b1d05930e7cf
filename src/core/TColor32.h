#pragma once
// A packed colour word: alpha in byte 3, red in byte 2, green in byte 1, blue in byte 0.

#include <cstdint>

#include "core/Vector.h"

class TColor32 {
public:
    TColor32() = default;
    explicit TColor32(uint32_t packed) : mValue(packed) {}
    TColor32(int red, int green, int blue, int alpha);  // each masked to 8 bits

    // Components from 0 to 1, scaled by 255 and truncated; values outside 0 to 1 are clamped.
    static TColor32 FromColor(const TVec4& colour);

    uint32_t Value() const { return mValue; }
    int GetAlpha() const { return (mValue >> 24) & 0xFF; }
    int GetRed() const { return (mValue >> 16) & 0xFF; }
    int GetGreen() const { return (mValue >> 8) & 0xFF; }
    int GetBlue() const { return mValue & 0xFF; }
    void SetAlpha(int v) { SetByte(24, v); }
    void SetRed(int v) { SetByte(16, v); }
    void SetGreen(int v) { SetByte(8, v); }
    void SetBlue(int v) { SetByte(0, v); }

    bool operator==(const TColor32& o) const { return mValue == o.mValue; }

private:
    void SetByte(int shift, int v) {
        mValue = (mValue & ~(0xFFu << shift)) | ((static_cast<uint32_t>(v) & 0xFFu) << shift);
    }

    uint32_t mValue = 0;
};
