#include "core/TColor32.h"

namespace {

uint32_t ToByte(float component) {
    float scaled = component * 255.0f;
    // Clamped before the conversion: a float outside the integer range (or NaN) has no
    // defined integer value, and a byte must not spill into its neighbours.
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<uint32_t>(scaled);
}

}  // namespace

TColor32::TColor32(int red, int green, int blue, int alpha)
    : mValue((static_cast<uint32_t>(alpha) & 0xFF) << 24 | (static_cast<uint32_t>(red) & 0xFF) << 16 |
             (static_cast<uint32_t>(green) & 0xFF) << 8 | (static_cast<uint32_t>(blue) & 0xFF)) {}

TColor32 TColor32::FromColor(const TVec4& colour) {
    return TColor32((((ToByte(colour.w) << 8 | ToByte(colour.x)) << 8) | ToByte(colour.y)) << 8 | ToByte(colour.z));
}
