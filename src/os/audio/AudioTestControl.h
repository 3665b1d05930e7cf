#pragma once
// Hooks of the test devices: what a sound card or another program would do to the buffers.

#include "os/audio/AudioBuffer.h"
#include "os/audio/AudioDevice.h"
#include "os/audio/AudioTypes.h"

#include <cstdint>

namespace os {

class TAudioTestControl {
public:
    // Manual device: moves a playing buffer's play position on by `bytes` (whole blocks) as if
    // they had been heard, wrapping a looping buffer and stopping a one-shot one at its end.
    // A stopped buffer does not move.
    static TAudioResult Advance(TAudioBuffer& buffer, uint32_t bytes);

    // Manual device: mixes `frames` output frames of every playing buffer into `out`
    // (interleaved 16-bit in the primary format) and moves the buffers on by what was used,
    // exactly as the real output's audio thread does.
    static TAudioResult Render(TAudioDevice& device, int16_t* out, uint32_t frames);

    // Null and manual devices: every secondary buffer is lost, as when another program takes
    // the sound card: stopped, status kAudioStatusBufferLost, Lock/Play refused until Restore.
    static TAudioResult LoseAllBuffers(TAudioDevice& device);
};

}  // namespace os
