#pragma once
// Buffer volume, in hundredths of a decibel, as the linear gain the mixer applies.

#include <cstdint>

namespace os {

// 10^(hundredths / 2000): 0 gives 1, -600 about 0.5, -2000 0.1. kAudioVolumeSilent (-10000)
// and anything below it gives exactly 0, so a muted buffer is silent rather than -100 dB;
// values above 0 give 1 (buffers are never amplified).
float AudioGainFromVolume(int32_t hundredths);

}  // namespace os
