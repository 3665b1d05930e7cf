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

// A voice at the output's rate sitting on a whole frame needs no interpolation: its samples
// are added as they are, a run at a time up to the end of the ring. The result equals the
// interpolating loop's (its weight of the next frame is exactly 0), only cheaper.
void MixVoiceSameRate(TAudioVoice& voice, uint32_t outChannels, float* acc, uint32_t frames) {
    const uint32_t inChannels = voice.mFormat.channels;
    const uint8_t* memory = voice.mMemory.data();
    const float gain = voice.mGain;
    uint32_t done = 0;
    while (done < frames && voice.mPlaying) {
        uint32_t frame = static_cast<uint32_t>(voice.mPosition >> 32);
        TV_ASSERT(frame < voice.mFrames);
        uint32_t run = std::min(frames - done, voice.mFrames - frame);
        float* dst = acc + size_t{done} * outChannels;
        for (uint32_t i = 0; i < run; ++i, ++frame, dst += outChannels) {
            if (inChannels == 2) {
                float left = SampleAt(memory, frame, 0, 2);
                float right = SampleAt(memory, frame, 1, 2);
                if (outChannels == 2) {
                    dst[0] += left * gain;
                    dst[1] += right * gain;
                } else {
                    dst[0] += (left + right) * 0.5f * gain;
                }
            } else {
                float value = SampleAt(memory, frame, 0, 1) * gain;
                dst[0] += value;
                if (outChannels == 2) dst[1] += value;
            }
        }
        voice.mPosition += uint64_t{run} << 32;
        voice.WrapOrStop();
        done += run;
    }
}

// Adds up to `frames` frames of one voice into the slice accumulator.
void MixVoiceSlice(TAudioVoice& voice, uint32_t outChannels, uint32_t outRate, float* acc, uint32_t frames) {
    const uint32_t inChannels = voice.mFormat.channels;
    const uint64_t step = (uint64_t{voice.mFormat.samplesPerSecond} << 32) / outRate;
    if (step == (uint64_t{1} << 32) && (voice.mPosition & 0xFFFFFFFFu) == 0) {
        MixVoiceSameRate(voice, outChannels, acc, frames);
        return;
    }
    const uint8_t* memory = voice.mMemory.data();
    const float gain = voice.mGain;
    for (uint32_t i = 0; i < frames && voice.mPlaying; ++i) {
        uint32_t frame = static_cast<uint32_t>(voice.mPosition >> 32);
        TV_ASSERT(frame < voice.mFrames);
        uint32_t next = frame + 1;
        // The frame behind the last one: the start again when looping, else the last held.
        if (next >= voice.mFrames) next = voice.mLooping ? 0 : frame;
        float t = static_cast<float>((voice.mPosition & 0xFFFFFFFFu) * kFractionScale);
        float value[2];
        for (uint32_t c = 0; c < inChannels; ++c) {
            float a = SampleAt(memory, frame, c, inChannels);
            float b = SampleAt(memory, next, c, inChannels);
            value[c] = a + (b - a) * t;
        }
        float* dst = acc + size_t{i} * outChannels;
        if (outChannels == inChannels) {
            for (uint32_t c = 0; c < outChannels; ++c) dst[c] += value[c] * gain;
        } else if (outChannels == 2) {
            dst[0] += value[0] * gain;
            dst[1] += value[0] * gain;
        } else {
            dst[0] += (value[0] + value[1]) * 0.5f * gain;
        }
        voice.mPosition += step;
        voice.WrapOrStop();
    }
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
        for (uint32_t i = 0; i < slice * channels; ++i) {
            // Clamped first, then rounded half away from zero: cheaper than a library call.
            float v = std::clamp(acc[i], -32768.0f, 32767.0f);
            out[i] = static_cast<int16_t>(v + (v < 0.0f ? -0.5f : 0.5f));
        }
        out += size_t{slice} * channels;
        frames -= slice;
    }
}

}  // namespace os
