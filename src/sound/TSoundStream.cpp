#include "sound/TSoundStream.h"

#include "core/Log.h"
#include "sound/TSoundInstance.h"
#include "sound/TSoundManager.h"

#include <cstring>

namespace {

constexpr uint32_t kLargestBuffer = 0x0FFFFFFF;

// Attenuation in hundredths of a decibel: 0 mutes, anything above runs linearly from -5000
// just above 0 to 0 at full volume.
int32_t VolumeToHundredths(float volume) {
    if (volume <= 0.0f) return os::kAudioVolumeSilent;
    return static_cast<int32_t>(-(1.0f - volume) * 5000.0f);
}

uint32_t BufferBytesFor(uint32_t bytesPerSecond, double seconds) {
    double wanted = bytesPerSecond * seconds + 0.5;
    if (!(wanted < static_cast<double>(kLargestBuffer))) return kLargestBuffer & ~7u;
    uint32_t bytes = wanted > 0.0 ? static_cast<uint32_t>(wanted) : 0;
    bytes = (bytes + 7) & ~7u;
    if (bytes == 0) bytes = 4;
    if (bytes >= 0x10000000) bytes = kLargestBuffer & ~7u;
    return bytes;
}

}  // namespace

TSoundStream::TSoundStream(TSoundManager* manager, std::unique_ptr<TStreamSpooler> spooler, bool loop, int group,
                           std::weak_ptr<TSoundData> owner)
    : mManager(manager), mSpooler(std::move(spooler)), mOwner(std::move(owner)), mGroup(group), mLoop(loop) {}

void TSoundStream::Register() {
    if (mManager) mManager->AddStream(shared_from_this());
}

TSoundStream::~TSoundStream() {
    TSoundManagerLock lock(mManager);
    mSpooler.reset();
    if (std::shared_ptr<TSoundInstance> instance = mInstance.lock()) instance->ClearStream();
    if (mBuffer) mBuffer->Stop();
    mBuffer.reset();
}

bool TSoundStream::CreateBuffer(int rate, int channels, int bits, double seconds) {
    if (!mManager || !mManager->IsInitialised()) return false;
    TSoundManagerLock lock(mManager);
    os::TAudioDevice* device = mManager->GetDevice();
    if (!device) return false;
    if (rate <= 0 || channels <= 0 || channels > 0xFFFF || bits <= 0 || bits > 0xFFFF) {
        LogPrintf("Sound buffer not created: %d channels, %d Hz, %d bits", channels, rate, bits);
        return false;
    }
    os::TAudioFormat format =
        os::MakePcmFormat(static_cast<uint16_t>(channels), static_cast<uint32_t>(rate), static_cast<uint16_t>(bits));
    const uint32_t bytes = BufferBytesFor(format.bytesPerSecond, seconds);
    os::TAudioBufferDesc desc;
    desc.flags = os::kAudioBufferCtrlVolume | os::kAudioBufferGlobalFocus;
    desc.bufferBytes = bytes;
    desc.format = &format;
    std::unique_ptr<os::TAudioBuffer> buffer;
    os::TAudioResult result = device->CreateBuffer(desc, buffer);
    if (os::AudioFailed(result)) {
        LogPrintf("Sound buffer not created (%s): %d channels, %d Hz", os::AudioResultName(result), channels, rate);
        return false;
    }
    mBuffer = std::move(buffer);
    mBufferBytes = bytes;
    mBufferSeconds = static_cast<float>(bytes) / static_cast<float>(format.bytesPerSecond);
    mDrainLeft = bytes;
    mExhausted = false;
    Update(true);
    return true;
}

bool TSoundStream::UpdateWithoutBuffer() {
    if (!mSpooler) return true;
    return !(mSpooler->GetLength() < mClock.GetTime() / 1000.0);
}

bool TSoundStream::Update(bool first) {
    TSoundManagerLock lock(mManager);
    if (!mBuffer) return UpdateWithoutBuffer();
    uint32_t play = 0;
    uint32_t write = 0;
    if (os::AudioFailed(mBuffer->GetCurrentPosition(&play, &write))) return false;
    const uint32_t half = mBufferBytes / 2;

    int chosen;
    if (first) {
        chosen = 1;
    } else if (write < half) {
        chosen = 2;
    } else if (play <= half) {
        return true;  // the write cursor is in the second half, the first is still playing
    } else {
        chosen = 1;
    }

    if (chosen != mLastHalf) {
        mLastHalf = chosen;
        if (mExhausted) {
            mDrainLeft -= half;
            if (mDrainLeft < 1) {
                // Everything the spooler gave has been heard.
                mBuffer->Stop();
                mSpooler.reset();
                return false;
            }
        }
        return FillHalf(chosen == 1 ? 0 : half, half);
    }

    // A one-shot buffer stops by itself at its end. One that the program or the system has
    // paused is stopped too, but it has not finished.
    if (mOneShot && !mPaused && !IsBufferPlaying()) return false;
    return true;
}

bool TSoundStream::IsBufferPlaying() {
    uint32_t status = 0;
    return !os::AudioFailed(mBuffer->GetStatus(&status)) && (status & os::kAudioStatusPlaying);
}

bool TSoundStream::FillHalf(uint32_t offset, uint32_t bytes) {
    void* part1 = nullptr;
    uint32_t bytes1 = 0;
    if (os::AudioFailed(mBuffer->Lock(offset, bytes, &part1, &bytes1, nullptr, nullptr, 0))) return false;
    uint8_t* memory = static_cast<uint8_t*>(part1);
    uint32_t written = 0;
    bool more = false;
    if (mSpooler) {
        more = mSpooler->Fill(bytes1, memory, written, mLoop);
    } else {
        std::memset(memory, 0, bytes1);
    }
    mExhausted = !more;
    mBuffer->Unlock(part1, bytes1, nullptr, 0);
    return true;
}

void TSoundStream::Play(bool oneShot) {
    TSoundManagerLock lock(mManager);
    if (oneShot) mOneShot = true;
    if (mBuffer) {
        SetVolume(mManager->GetGroupVolume(mGroup));
        if (mManager->IsEnabled()) {
            mBuffer->Play(mOneShot ? 0 : os::kAudioPlayLooping);
        } else {
            mPaused = true;
            mPausedBySystem = true;
        }
    }
    mClock.Reset();
    mClock.Start();
}

void TSoundStream::Pause(bool pause) {
    TSoundManagerLock lock(mManager);
    if (!mBuffer) {
        // Kept in the flag as well, so that the enable switch knows a program pause here too.
        mPaused = pause;
        if (pause) {
            mClock.Pause();
        } else {
            mClock.Start();
        }
        return;
    }
    if (!pause) {
        // Only a paused stream restarts: a buffer that stopped by itself has finished.
        if (!mPaused) return;
        mPaused = false;
        Play(mOneShot);
        return;
    }
    // A one-shot buffer that has stopped at its end has finished: marked paused it would be
    // kept, and a resume would play it once more.
    if (mOneShot && !mPaused && !IsBufferPlaying()) return;
    mPaused = true;
    mBuffer->Stop();
    mPausedBySystem = false;
    mClock.Pause();
}

void TSoundStream::SetSystemPaused(bool pause) {
    TSoundManagerLock lock(mManager);
    if (pause) {
        if (!mPaused) {
            Pause(true);
            mPausedBySystem = mPaused;
        }
    } else if (mPausedBySystem) {
        Pause(false);
        mPausedBySystem = false;
    }
}

void TSoundStream::SetVolume(float volume) {
    TSoundManagerLock lock(mManager);
    if (volume < 0.0f) volume = 0.0f;
    if (volume > 1.0f) volume = 1.0f;
    if (!mBuffer) return;
    uint32_t status = 0;
    if (!os::AudioFailed(mBuffer->GetStatus(&status)) && status == os::kAudioStatusBufferLost) RestoreLostBuffer();
    mBuffer->SetVolume(VolumeToHundredths(volume));
}

void TSoundStream::RestoreLostBuffer() {
    if (os::AudioFailed(mBuffer->Restore())) return;
    // The memory came back silent: both halves are written again by the next refills, and a
    // stream that was playing carries on.
    mLastHalf = 0;
    if (!mPaused) mBuffer->Play(mOneShot ? 0 : os::kAudioPlayLooping);
}

void TSoundStream::Stop(bool retire) {
    TSoundManagerLock lock(mManager);
    // RemoveStream may drop the manager's last reference; this one keeps the stream alive
    // until Stop has returned.
    std::shared_ptr<TSoundStream> self = shared_from_this();
    if (mBuffer) mBuffer->Stop();
    if (!mManager) return;
    if (retire) {
        mManager->RetireStream(this);
    } else {
        mManager->RemoveStream(this);
    }
}

std::shared_ptr<TSoundData> TSoundStream::GetOwner() {
    TSoundManagerLock lock(mManager);
    return mOwner.lock();
}

void TSoundStream::SetInstance(const std::shared_ptr<TSoundInstance>& instance) {
    TSoundManagerLock lock(mManager);
    mInstance = instance;
}

std::shared_ptr<TSoundInstance> TSoundStream::GetInstance() {
    TSoundManagerLock lock(mManager);
    return mInstance.lock();
}
