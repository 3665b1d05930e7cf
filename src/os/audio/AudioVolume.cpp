/*
 * Turns a volume into a linear gain, settling both ends before the power so that only values
 * between them reach it.
 */
#include "os/audio/AudioVolume.h"

#include "os/audio/AudioTypes.h"

#include <cmath>

namespace os {

float AudioGainFromVolume(int32_t hundredths) {
    if (hundredths <= kAudioVolumeSilent) return 0.0f;
    if (hundredths >= kAudioVolumeFull) return 1.0f;
    return static_cast<float>(std::pow(10.0, hundredths / 2000.0));
}

}  // namespace os
