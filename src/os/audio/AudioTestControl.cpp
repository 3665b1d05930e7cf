/*
 * Moves, mixes or loses buffers on request, under the same mutex as normal calls. Each hook first
 * checks the backend kind, so the real output is refused.
 */
#include "os/audio/AudioTestControl.h"

#include "os/audio/AudioCore.h"
#include "os/audio/AudioMixer.h"

namespace os {

TAudioResult TAudioTestControl::Advance(TAudioBuffer& buffer, uint32_t bytes) {
    if (!buffer.mVoice) return kAudioErrInvalidCall;
    TAudioCore& core = *buffer.mCore;
    if (core.mKind != TAudioBackendKind::kManual) return kAudioErrInvalidCall;
    TAudioVoice& voice = *buffer.mVoice;
    // The voice moves in frames, so a partial block is refused: 400 bytes in 4-byte blocks are 100
    // frames.
    if (bytes % voice.mFormat.blockAlign != 0) return kAudioErrInvalidParam;
    std::lock_guard lock(core.mMutex);
    if (voice.mPlaying) voice.AdvanceFrames(bytes / voice.mFormat.blockAlign);
    return kAudioOk;
}

TAudioResult TAudioTestControl::Render(TAudioDevice& device, int16_t* out, uint32_t frames) {
    TAudioCore& core = *device.mCore;
    if (core.mKind != TAudioBackendKind::kManual) return kAudioErrInvalidCall;
    if (!out && frames > 0) return kAudioErrInvalidParam;
    std::lock_guard lock(core.mMutex);
    MixVoices(core.mVoices, core.mOutput, out, frames);
    return kAudioOk;
}

TAudioResult TAudioTestControl::LoseAllBuffers(TAudioDevice& device) {
    TAudioCore& core = *device.mCore;
    if (core.mKind == TAudioBackendKind::kSdl) return kAudioErrInvalidCall;
    std::lock_guard lock(core.mMutex);
    // Positions are brought up to date before the voices stop, so each one stays where it was when
    // lost. The samples are left alone until Restore clears them.
    core.mBackend->Sync(core);
    for (TAudioVoice* voice : core.mVoices) {
        voice->mLost = true;
        voice->mPlaying = false;
    }
    return kAudioOk;
}

}  // namespace os
