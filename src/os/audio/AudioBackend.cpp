/*
 * Supplies the default format switch, which syncs playing voices under the core's lock before the
 * output format changes.
 */
#include "os/audio/AudioBackend.h"

#include "os/audio/AudioCore.h"

namespace os {

TAudioResult TAudioBackend::SetOutputFormat(TAudioCore& core, const TAudioFormat& format) {
    std::lock_guard lock(core.mMutex);
    Sync(core);
    core.mOutput = format;
    return kAudioOk;
}

}  // namespace os
