#pragma once
// The decoder's float output turned into the 16-bit samples the sound buffers play.

#include <cstdint>

// Interleaves `frames` frames of `channelCount` channels (one float array per channel, full
// scale at +-1) into signed 16-bit little-endian samples (`out` needs no alignment): each value times 32768, rounded to the nearest
// integer (halves to even) and clipped to -32768..32767, which is what the decoder's own 16-bit
// output gives; values past the clip, infinities included, stop at the clip, and a NaN is -32768.
void FloatToPcm16(const float* const* channels, int channelCount, long frames, uint8_t* out);
