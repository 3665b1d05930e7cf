// The null device: no sound, but playing buffers move on with the host clock exactly as if
// they were heard, so streaming code behaves the same without a sound card.
#include "os/audio/AudioBackend.h"

#include "os/audio/AudioCore.h"
#include "os/system/Time.h"

namespace os {
namespace {

class TNullAudioBackend final : public TAudioBackend {
public:
    TAudioResult Open(TAudioCore&) override {
        mLastMs = GetTimeMs();
        return kAudioOk;
    }

    void Sync(TAudioCore& core) override {
        uint32_t now = GetTimeMs();
        uint32_t elapsed = now - mLastMs;  // the clock wraps at 2^32; the difference does not care
        mLastMs = now;
        if (elapsed == 0) return;
        for (TAudioVoice* voice : core.mVoices) {
            if (!voice->mPlaying) continue;
            // Frames heard = elapsed ms x rate / 1000; the remainder is carried per voice so
            // that many short steps add up to exactly what one long step gives.
            uint64_t scaled = uint64_t{elapsed} * voice->mFormat.samplesPerSecond + voice->mClockRemainder;
            voice->mClockRemainder = static_cast<uint32_t>(scaled % 1000);
            voice->AdvanceFrames(scaled / 1000);
        }
    }

private:
    uint32_t mLastMs = 0;
};

}  // namespace

std::unique_ptr<TAudioBackend> CreateNullAudioBackend() { return std::make_unique<TNullAudioBackend>(); }

}  // namespace os
