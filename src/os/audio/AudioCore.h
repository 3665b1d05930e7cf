#pragma once
// Internal: what a device and all its buffers share. Buffers hold it too, so a buffer that
// outlives its device stays safe to call (it simply no longer sounds).

#include "os/audio/AudioBackend.h"
#include "os/audio/AudioTypes.h"
#include "os/audio/AudioVoice.h"

#include <memory>
#include <mutex>
#include <vector>

namespace os {

struct TAudioCore {
    // Guards mVoices, mOutput and every voice's fields. Held only for bookkeeping and for one
    // mixing pass; never while a buffer's owner fills locked memory, so the audio thread never
    // waits on a decoder or on any lock of the engine.
    std::mutex mMutex;
    std::vector<TAudioVoice*> mVoices;
    TAudioFormat mOutput = MakePcmFormat(2, 44100, 16);
    TAudioBackendKind mKind = TAudioBackendKind::kNull;
    std::unique_ptr<TAudioBackend> mBackend;
};

}  // namespace os
