// The manual test device: nothing moves on its own; tests move the buffers through
// TAudioTestControl.
#include "os/audio/AudioBackend.h"

namespace os {
namespace {

class TManualAudioBackend final : public TAudioBackend {
public:
    TAudioResult Open(TAudioCore&) override { return kAudioOk; }
};

}  // namespace

std::unique_ptr<TAudioBackend> CreateManualAudioBackend() { return std::make_unique<TManualAudioBackend>(); }

}  // namespace os
