#pragma once
// Internal: what differs between the real output and the test devices. One of these is
// chosen when a device is created; everything else (buffers, cursors, mixing) is shared.

#include "os/audio/AudioTypes.h"

#include <memory>
#include <string>

namespace os {

struct TAudioCore;

class TAudioBackend {
public:
    virtual ~TAudioBackend() = default;

    // Starts producing output in core.mOutput.
    virtual TAudioResult Open(TAudioCore& core) = 0;
    // Switches the output to a playable format. Called without core.mMutex held.
    virtual TAudioResult SetOutputFormat(TAudioCore& core, const TAudioFormat& format);
    // Ends the output; buffers stay valid but no longer move on their own.
    virtual void Close() {}
    // Brings every playing voice up to the present before a position is read or changed.
    // Called with core.mMutex held.
    virtual void Sync(TAudioCore&) {}
    // After a failed Open: why, in the output's own words.
    virtual std::string FailureReason() const { return {}; }
};

std::unique_ptr<TAudioBackend> CreateSdlAudioBackend();
std::unique_ptr<TAudioBackend> CreateNullAudioBackend();
std::unique_ptr<TAudioBackend> CreateManualAudioBackend();

}  // namespace os
