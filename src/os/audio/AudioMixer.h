#pragma once
// Internal: the software mixer. Sums every playing voice into 16-bit output frames and moves
// the voices' play positions on by what was consumed.

#include "os/audio/AudioTypes.h"
#include "os/audio/AudioVoice.h"

#include <cstdint>
#include <vector>

namespace os {

// Fills `frames` frames of `output` format (interleaved 16-bit samples) at `out`. Each voice is
// resampled to the output rate by linear interpolation, scaled by its gain, mono spread to
// both channels or stereo averaged to one, and the sum clamped to the 16-bit range. Lost and
// stopped voices are skipped. The caller holds the core's mutex. Allocates nothing.
void MixVoices(const std::vector<TAudioVoice*>& voices, const TAudioFormat& output, int16_t* out, uint32_t frames);

}  // namespace os
