/*
 * Builds a device around a shared core and makes the buffers that play on it. Create opens the
 * backend before a device exists, so a caller receives either a working device or a null pointer
 * with a result code. The buffers share the core, which therefore lives until the last of them is
 * gone. The reason for a failed opening is kept outside any device, under its own mutex.
 */
#include "os/audio/AudioDevice.h"

#include "os/audio/AudioCore.h"

#include <mutex>
#include <new>

namespace os {

namespace {
constexpr uint32_t kKnownBufferFlags = kAudioBufferPrimary | kAudioBufferCtrlVolume | kAudioBufferGlobalFocus;

std::unique_ptr<TAudioBackend> CreateBackend(TAudioBackendKind kind) {
    switch (kind) {
        case TAudioBackendKind::kSdl: return CreateSdlAudioBackend();
        case TAudioBackendKind::kNull: return CreateNullAudioBackend();
        case TAudioBackendKind::kManual: return CreateManualAudioBackend();
    }
    return nullptr;
}

std::mutex gOutputErrorMutex;
std::string gOutputError;

void SetOutputError(std::string reason) {
    std::lock_guard lock(gOutputErrorMutex);
    gOutputError = std::move(reason);
}
}  // namespace

std::string TAudioDevice::OutputError() {
    std::lock_guard lock(gOutputErrorMutex);
    return gOutputError;
}

TAudioResult TAudioDevice::Create(TAudioBackendKind kind, std::unique_ptr<TAudioDevice>& device) {
    // Releasing the caller's old device first closes its backend before the new one opens.
    device.reset();
    SetOutputError("");
    auto core = std::make_shared<TAudioCore>();
    core->mKind = kind;
    core->mBackend = CreateBackend(kind);
    if (!core->mBackend) return kAudioErrInvalidParam;
    TAudioResult result = core->mBackend->Open(*core);
    if (AudioFailed(result)) {
        SetOutputError(core->mBackend->FailureReason());
        return result;
    }
    device.reset(new TAudioDevice(std::move(core)));
    return kAudioOk;
}

TAudioDevice::TAudioDevice(std::shared_ptr<TAudioCore> core) : mCore(std::move(core)) {}

// Closes the output but leaves the backend object in the core, where remaining buffers still call
// its Sync.
TAudioDevice::~TAudioDevice() { mCore->mBackend->Close(); }

TAudioBackendKind TAudioDevice::GetKind() const { return mCore->mKind; }

TAudioResult TAudioDevice::CreateBuffer(const TAudioBufferDesc& desc, std::unique_ptr<TAudioBuffer>& buffer) {
    buffer.reset();
    if (desc.flags & ~kKnownBufferFlags) return kAudioErrInvalidParam;
    if (desc.flags & kAudioBufferPrimary) {
        if (desc.bufferBytes != 0 || desc.format) return kAudioErrInvalidParam;
        buffer.reset(new TAudioBuffer(mCore, nullptr));
        return kAudioOk;
    }
    if (!desc.format) return kAudioErrInvalidParam;
    // Must precede the size check: a playable format has a block of 2 or 4 bytes, so the remainder
    // below can't divide by zero and the smallest buffer still holds one frame.
    if (!IsPlayableFormat(*desc.format)) return kAudioErrBadFormat;
    const uint32_t bytes = desc.bufferBytes;
    if (bytes < kAudioBufferMinBytes || bytes > kAudioBufferMaxBytes || bytes % desc.format->blockAlign != 0)
        return kAudioErrInvalidParam;
    std::unique_ptr<TAudioVoice> voice;
    try {
        voice = std::make_unique<TAudioVoice>(*desc.format, bytes, desc.flags);
    } catch (const std::bad_alloc&) {
        return kAudioErrOutOfMemory;
    }
    buffer.reset(new TAudioBuffer(mCore, std::move(voice)));
    return kAudioOk;
}

}  // namespace os
