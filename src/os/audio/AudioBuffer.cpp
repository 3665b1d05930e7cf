/*
 * Turns buffer calls into changes of one voice, the sample ring and play state that the mixer
 * reads. A buffer without a voice is the primary one, so the null check at the top of a method
 * decides which kind may use it. The buffer owns its voice while the core lists a plain pointer to
 * it, with the core's mutex guarding both. Calls that depend on the play position let the backend
 * Sync first, since the stored position may lag behind. Lock and Unlock are tied together by a
 * list of regions in the voice.
 */
#include "os/audio/AudioBuffer.h"

#include "os/audio/AudioCore.h"
#include "os/audio/AudioVolume.h"

#include <algorithm>

namespace os {

namespace {
constexpr uint32_t kKnownLockFlags = kAudioLockFromWriteCursor | kAudioLockEntireBuffer;
}

TAudioBuffer::TAudioBuffer(std::shared_ptr<TAudioCore> core, std::unique_ptr<TAudioVoice> voice)
    : mCore(std::move(core)), mVoice(std::move(voice)) {
    if (!mVoice) return;
    std::lock_guard lock(mCore->mMutex);
    mCore->mVoices.push_back(mVoice.get());
}

// Takes the voice off the core's list before the members are destroyed, so a mixing pass can't
// meet a dangling pointer. The mutex makes this wait for a pass already running.
TAudioBuffer::~TAudioBuffer() {
    if (!mVoice) return;
    std::lock_guard lock(mCore->mMutex);
    auto& voices = mCore->mVoices;
    voices.erase(std::remove(voices.begin(), voices.end(), mVoice.get()), voices.end());
}

TAudioResult TAudioBuffer::GetCurrentPosition(uint32_t* play, uint32_t* write) {
    if (!mVoice) return kAudioErrInvalidCall;
    std::lock_guard lock(mCore->mMutex);
    mCore->mBackend->Sync(*mCore);
    if (play) *play = mVoice->PlayCursor();
    if (write) *write = mVoice->WriteCursor();
    return kAudioOk;
}

TAudioResult TAudioBuffer::SetCurrentPosition(uint32_t offset) {
    if (!mVoice) return kAudioErrInvalidCall;
    if (offset >= mVoice->Bytes()) return kAudioErrInvalidParam;
    std::lock_guard lock(mCore->mMutex);
    mCore->mBackend->Sync(*mCore);
    // The position is in frames with 32 fraction bits, so the division drops a partial block:
    // offset 10 with 4-byte blocks gives frame 2, which PlayCursor reports as byte 8.
    mVoice->mPosition = uint64_t{offset / mVoice->mFormat.blockAlign} << 32;
    mVoice->mClockRemainder = 0;
    return kAudioOk;
}

TAudioResult TAudioBuffer::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                                uint32_t* bytes2, uint32_t flags) {
    if (!mVoice) return kAudioErrInvalidCall;
    if (!part1 || !bytes1 || (flags & ~kKnownLockFlags)) return kAudioErrInvalidParam;
    const uint32_t size = mVoice->Bytes();
    std::lock_guard lock(mCore->mMutex);
    if (mVoice->mLost) return kAudioErrBufferLost;
    if (flags & kAudioLockEntireBuffer) bytes = size;
    if (flags & kAudioLockFromWriteCursor) {
        mCore->mBackend->Sync(*mCore);
        offset = mVoice->WriteCursor();
    }
    // Checked after the flags have replaced offset or bytes, so an argument that a flag overrides
    // is not refused. Capping bytes at the ring size also keeps the two parts from overlapping.
    if (offset >= size || bytes == 0 || bytes > size) return kAudioErrInvalidParam;
    // In a 1000-byte ring, 300 bytes from offset 900 give a first part of 100 and a second of 200
    // from the start.
    uint32_t first = std::min(bytes, size - offset);
    uint32_t second = (part2 && bytes2) ? bytes - first : 0;
    *part1 = mVoice->mMemory.data() + offset;
    *bytes1 = first;
    if (part2 && bytes2) {
        *part2 = second ? mVoice->mMemory.data() : nullptr;
        *bytes2 = second;
    }
    // Unlock accepts a region only if it is recorded here; several may be outstanding at once.
    mVoice->mLocks.push_back({offset, first, second});
    return kAudioOk;
}

TAudioResult TAudioBuffer::Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) {
    if (!mVoice) return kAudioErrInvalidCall;
    // Offsets are compared as addresses within the ring, never by subtracting foreign pointers.
    const auto base = reinterpret_cast<uintptr_t>(mVoice->mMemory.data());
    const auto address = reinterpret_cast<uintptr_t>(part1);
    std::lock_guard lock(mCore->mMutex);
    auto& locks = mVoice->mLocks;
    // A region matches when its first part starts at the given address and neither count exceeds
    // what was handed out. Without part2, bytes2 must be 0, even if the region wraps.
    auto match = std::find_if(locks.begin(), locks.end(), [&](const TAudioVoice::TLockedRegion& r) {
        return address == base + r.offset1 && bytes1 <= r.bytes1 &&
               (part2 ? reinterpret_cast<uintptr_t>(part2) == base && bytes2 <= r.bytes2 : bytes2 == 0);
    });
    if (match == locks.end()) return kAudioErrInvalidParam;
    locks.erase(match);
    return kAudioOk;
}

TAudioResult TAudioBuffer::Play(uint32_t flags) {
    if (!mVoice) return kAudioErrInvalidCall;
    if (flags & ~kAudioPlayLooping) return kAudioErrInvalidParam;
    std::lock_guard lock(mCore->mMutex);
    if (mVoice->mLost) return kAudioErrBufferLost;
    if (mVoice->mPlaying) return kAudioOk;
    // Catch the other buffers up first so that this one starts from now.
    mCore->mBackend->Sync(*mCore);
    mVoice->mPlaying = true;
    mVoice->mLooping = (flags & kAudioPlayLooping) != 0;
    mVoice->mClockRemainder = 0;
    return kAudioOk;
}

TAudioResult TAudioBuffer::Stop() {
    if (!mVoice) return kAudioErrInvalidCall;
    std::lock_guard lock(mCore->mMutex);
    // Sync comes while the voice still counts as playing, so the kept position includes the sound
    // up to this moment.
    mCore->mBackend->Sync(*mCore);
    mVoice->mPlaying = false;
    return kAudioOk;
}

TAudioResult TAudioBuffer::GetStatus(uint32_t* status) {
    if (!mVoice) return kAudioErrInvalidCall;
    if (!status) return kAudioErrInvalidParam;
    std::lock_guard lock(mCore->mMutex);
    // A one-shot buffer may have run out since the last Sync and would otherwise still be reported
    // as playing.
    mCore->mBackend->Sync(*mCore);
    if (mVoice->mLost) {
        *status = kAudioStatusBufferLost;
    } else if (mVoice->mPlaying) {
        *status = kAudioStatusPlaying | (mVoice->mLooping ? kAudioStatusLooping : 0);
    } else {
        *status = 0;
    }
    return kAudioOk;
}

TAudioResult TAudioBuffer::Restore() {
    if (!mVoice) return kAudioErrInvalidCall;
    std::lock_guard lock(mCore->mMutex);
    if (!mVoice->mLost) return kAudioOk;
    std::fill(mVoice->mMemory.begin(), mVoice->mMemory.end(), uint8_t{0});
    // The voice stays stopped at its old position; sound resumes with the next Play.
    mVoice->mLost = false;
    return kAudioOk;
}

TAudioResult TAudioBuffer::SetVolume(int32_t hundredths) {
    if (!mVoice) return kAudioErrInvalidCall;
    if (!(mVoice->mFlags & kAudioBufferCtrlVolume)) return kAudioErrControlUnavailable;
    if (hundredths < kAudioVolumeSilent || hundredths > kAudioVolumeFull) return kAudioErrInvalidParam;
    float gain = AudioGainFromVolume(hundredths);
    std::lock_guard lock(mCore->mMutex);
    // The requested number is kept beside the gain so that GetVolume returns it exactly, without
    // converting back.
    mVoice->mVolume = hundredths;
    mVoice->mGain = gain;
    return kAudioOk;
}

TAudioResult TAudioBuffer::GetVolume(int32_t* hundredths) {
    if (!mVoice) return kAudioErrInvalidCall;
    if (!(mVoice->mFlags & kAudioBufferCtrlVolume)) return kAudioErrControlUnavailable;
    if (!hundredths) return kAudioErrInvalidParam;
    std::lock_guard lock(mCore->mMutex);
    *hundredths = mVoice->mVolume;
    return kAudioOk;
}

TAudioResult TAudioBuffer::SetFormat(const TAudioFormat& format) {
    if (mVoice) return kAudioErrInvalidCall;
    if (!IsPlayableFormat(format)) return kAudioErrBadFormat;
    return mCore->mBackend->SetOutputFormat(*mCore, format);
}

TAudioResult TAudioBuffer::GetFormat(TAudioFormat* format) {
    if (!format) return kAudioErrInvalidParam;
    std::lock_guard lock(mCore->mMutex);
    *format = mVoice ? mVoice->mFormat : mCore->mOutput;
    return kAudioOk;
}

}  // namespace os
