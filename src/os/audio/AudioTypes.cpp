/*
 * Gives result codes readable names and fills in the derived fields of PCM formats.
 */
#include "os/audio/AudioTypes.h"

namespace os {

const char* AudioResultName(TAudioResult result) {
    switch (result) {
        case kAudioOk: return "ok";
        case kAudioErrBufferLost: return "buffer lost";
        case kAudioErrInvalidParam: return "invalid parameter";
        case kAudioErrInvalidCall: return "invalid call";
        case kAudioErrBadFormat: return "unsupported format";
        case kAudioErrControlUnavailable: return "control unavailable";
        case kAudioErrOutOfMemory: return "out of memory";
        case kAudioErrNoDriver: return "no sound output";
    }
    // Results are plain integers, so a value outside the list can arrive and still gets a
    // printable name.
    return "unknown audio result";
}

// Does no checking of its own; IsPlayableFormat does that. Two channels of 16 bits at 44100 Hz
// give blocks of 4 bytes and 176400 bytes per second.
TAudioFormat MakePcmFormat(uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample) {
    TAudioFormat format;
    format.formatTag = kAudioFormatPcm;
    format.channels = channels;
    format.samplesPerSecond = samplesPerSecond;
    format.bitsPerSample = bitsPerSample;
    format.blockAlign = static_cast<uint16_t>(channels * (bitsPerSample / 8));
    format.bytesPerSecond = samplesPerSecond * format.blockAlign;
    return format;
}

}  // namespace os
