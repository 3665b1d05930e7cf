#pragma once
// The sound device: owns the output (real or test, chosen at creation) and creates the
// buffers that play on it. Buffers may be released before or after their device.

#include "os/audio/AudioBuffer.h"
#include "os/audio/AudioTypes.h"

#include <memory>
#include <string>

namespace os {

struct TAudioCore;

class TAudioDevice {
public:
    // Opens a device on the given backend. The output starts as 16-bit stereo at 44100 Hz; the
    // primary buffer's SetFormat changes it. kAudioErrNoDriver when the output cannot be opened;
    // OutputError then says why.
    static TAudioResult Create(TAudioBackendKind kind, std::unique_ptr<TAudioDevice>& device);
    // Why the last Create that failed could not open the output ("" when none did).
    static std::string OutputError();
    ~TAudioDevice();
    TAudioDevice(const TAudioDevice&) = delete;
    TAudioDevice& operator=(const TAudioDevice&) = delete;

    // kAudioBufferPrimary with no size and no format gives the primary buffer; otherwise a
    // secondary buffer of desc.bufferBytes (a whole number of blocks, kAudioBufferMinBytes ..
    // kAudioBufferMaxBytes) in a playable format, silent and stopped at position 0.
    TAudioResult CreateBuffer(const TAudioBufferDesc& desc, std::unique_ptr<TAudioBuffer>& buffer);

    TAudioBackendKind GetKind() const;

private:
    friend class TAudioTestControl;
    explicit TAudioDevice(std::shared_ptr<TAudioCore> core);

    std::shared_ptr<TAudioCore> mCore;
};

}  // namespace os
