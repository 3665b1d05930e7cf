#pragma once
// The font the program carries in its own data, so that text can always be drawn even when no
// font file can be opened. Its bytes are converted from a system font at build time
// (tools/mvec-convert) and compiled in.

#include <cstdint>
#include <span>

// The whole MVC4 image; lives as long as the program.
std::span<const std::uint8_t> GetBuiltinFontImage();
