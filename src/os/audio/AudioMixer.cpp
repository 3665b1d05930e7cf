#include "os/audio/AudioMixer.h"

#include "core/Assert.h"

#include <algorithm>

namespace os {
namespace {

// Output is mixed in slices of this many frames, so the accumulator lives on the stack.
constexpr uint32_t kSliceFrames = 256;
constexpr double kFractionScale = 1.0 / 4294967296.0;

int16_t SampleAt(const uint8_t* memory, uint32_t frame, uint32_t channel, uint32_t channels) {
    const uint8_t* p = memory + (size_t{frame} * channels + channel) * 2;
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

// One frame of a voice (its channels kIn) added into one output frame (channels kOut): mono
// spread to both channels, stereo averaged to one.
template <uint32_t kIn, uint32_t kOut>
inline void AddFrame(float* dst, const float* value, float gain) {
    if constexpr (kIn == kOut) {
        for (uint32_t c = 0; c < kOut; ++c) dst[c] += value[c] * gain;
    } else if constexpr (kOut == 2) {
        dst[0] += value[0] * gain;
        dst[1] += value[0] * gain;
    } else {
        dst[0] += (value[0] + value[1]) * 0.5f * gain;
    }
}

// A voice at the output's rate sitting on a whole frame needs no interpolation: its samples
// are added as they are, a run at a time up to the end of the ring. The result equals the
// interpolating loop's (its weight of the next frame is exactly 0), only cheaper.
template <uint32_t kIn, uint32_t kOut>
void MixSameRate(TAudioVoice& voice, float* acc, uint32_t frames) {
    const uint8_t* memory = voice.mMemory.data();
    const float gain = voice.mGain;
    uint32_t done = 0;
    while (done < frames && voice.mPlaying) {
        uint32_t frame = static_cast<uint32_t>(voice.mPosition >> 32);
        TV_ASSERT(frame < voice.mFrames);
        const uint32_t run = std::min(frames - done, voice.mFrames - frame);
        float* dst = acc + size_t{done} * kOut;
        for (uint32_t i = 0; i < run; ++i, ++frame, dst += kOut) {
            float value[kIn];
            for (uint32_t c = 0; c < kIn; ++c) value[c] = SampleAt(memory, frame, c, kIn);
            if constexpr (kIn == 1) {
                // The mono sample scaled once and added to each channel.
                const float scaled = value[0] * gain;
                dst[0] += scaled;
                if constexpr (kOut == 2) dst[1] += scaled;
            } else {
                AddFrame<kIn, kOut>(dst, value, gain);
            }
        }
        voice.mPosition += uint64_t{run} << 32;
        voice.WrapOrStop();
        done += run;
    }
}

// One interpolated frame between the frame under the position and `next`.
template <uint32_t kIn, uint32_t kOut>
inline void AddInterpolated(float* dst, const uint8_t* memory, uint64_t position, uint32_t next, float gain) {
    const uint32_t frame = static_cast<uint32_t>(position >> 32);
    const float t = static_cast<float>((position & 0xFFFFFFFFu) * kFractionScale);
    float value[kIn];
    for (uint32_t c = 0; c < kIn; ++c) {
        const float a = SampleAt(memory, frame, c, kIn);
        const float b = SampleAt(memory, next, c, kIn);
        value[c] = a + (b - a) * t;
    }
    AddFrame<kIn, kOut>(dst, value, gain);
}

// Linear interpolation between the frame under the position and the next. While the next
// frame lies inside the ring, a run of frames goes without the checks at the ring's end;
// the frame at the end is done on its own: after it comes the start again when looping, else
// the last frame is held.
template <uint32_t kIn, uint32_t kOut>
void MixResampled(TAudioVoice& voice, float* acc, uint32_t frames, uint64_t step) {
    const uint8_t* memory = voice.mMemory.data();
    const float gain = voice.mGain;
    const uint64_t lastFrame = uint64_t{voice.mFrames - 1} << 32;
    uint32_t i = 0;
    while (i < frames && voice.mPlaying) {
        uint64_t position = voice.mPosition;
        TV_ASSERT((position >> 32) < voice.mFrames);
        float* dst = acc + size_t{i} * kOut;
        if (position < lastFrame) {
            const auto run =
                static_cast<uint32_t>(std::min<uint64_t>((lastFrame - position + step - 1) / step, frames - i));
            for (uint32_t k = 0; k < run; ++k, dst += kOut, position += step)
                AddInterpolated<kIn, kOut>(dst, memory, position, static_cast<uint32_t>(position >> 32) + 1, gain);
            i += run;
        } else {
            const uint32_t frame = static_cast<uint32_t>(position >> 32);
            const uint32_t next = frame + 1 < voice.mFrames ? frame + 1 : (voice.mLooping ? 0 : frame);
            AddInterpolated<kIn, kOut>(dst, memory, position, next, gain);
            position += step;
            ++i;
        }
        // Every position of a run but its last stays before the last frame: only the last can
        // have reached the ring's end.
        voice.mPosition = position;
        voice.WrapOrStop();
    }
}

template <uint32_t kIn, uint32_t kOut>
void MixVoiceSlice(TAudioVoice& voice, uint32_t outRate, float* acc, uint32_t frames) {
    const uint64_t step = (uint64_t{voice.mFormat.samplesPerSecond} << 32) / outRate;
    if (step == (uint64_t{1} << 32) && (voice.mPosition & 0xFFFFFFFFu) == 0)
        MixSameRate<kIn, kOut>(voice, acc, frames);
    else
        MixResampled<kIn, kOut>(voice, acc, frames, step);
}

// Adds up to `frames` frames of one voice into the slice accumulator.
void MixVoiceSlice(TAudioVoice& voice, uint32_t outChannels, uint32_t outRate, float* acc, uint32_t frames) {
    const bool stereoIn = voice.mFormat.channels == 2, stereoOut = outChannels == 2;
    if (stereoIn && stereoOut)
        MixVoiceSlice<2, 2>(voice, outRate, acc, frames);
    else if (stereoIn)
        MixVoiceSlice<2, 1>(voice, outRate, acc, frames);
    else if (stereoOut)
        MixVoiceSlice<1, 2>(voice, outRate, acc, frames);
    else
        MixVoiceSlice<1, 1>(voice, outRate, acc, frames);
}

}  // namespace

void MixVoices(const std::vector<TAudioVoice*>& voices, const TAudioFormat& output, int16_t* out, uint32_t frames) {
    const uint32_t channels = output.channels;
    float acc[kSliceFrames * 2];
    while (frames > 0) {
        uint32_t slice = std::min(frames, kSliceFrames);
        std::fill(acc, acc + size_t{slice} * channels, 0.0f);
        for (TAudioVoice* voice : voices) {
            if (voice->mPlaying && !voice->mLost) MixVoiceSlice(*voice, channels, output.samplesPerSecond, acc, slice);
        }
        const uint32_t samples = slice * channels;
        for (uint32_t i = 0; i < samples; ++i) {
            // Clamped first, then rounded half away from zero: cheaper than a library call.
            const float v = std::min(std::max(acc[i], -32768.0f), 32767.0f);
            out[i] = static_cast<int16_t>(v + (v < 0.0f ? -0.5f : 0.5f));
        }
        out += size_t{slice} * channels;
        frames -= slice;
    }
}

}  // namespace os
