/*
 * Keeps the playing streams, checks them from a poll thread and passes volume changes on to them.
 * A stream enters through AddStream; once its Update returns false it moves to the retiring list,
 * where it stays alive until ProcessFinished or RemoveStream drops it. Methods take the lock
 * themselves and also call each other while holding it, so the mutex has to allow repeated locking
 * by one thread. The device is opened by Init, and streams are checked whether or not that
 * succeeds.
 */
#include "sound/TSoundManager.h"

#include "sound/TSoundManagerData.h"
#include "sound/TSoundStream.h"

#include "core/Log.h"
#include "os/audio/AudioDevice.h"

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {

// The thread wakes this often, but CheckStreams acts only once kCheckIntervalMs has passed, so a
// due check comes at most about one period late.
constexpr uint32_t kPollPeriodMs = 50;
constexpr int kCheckIntervalMs = 500;

// The release store and acquire load make sure that a thread which sees the pointer also sees the
// manager's finished construction.
std::atomic<TSoundManager*> gSoundManager{nullptr};

os::TAudioResult OpenRealDevice(std::unique_ptr<os::TAudioDevice>& device) {
    return os::TAudioDevice::Create(os::TAudioBackendKind::kSdl, device);
}

// Erases the stream from a list and hands its pointer back, so that the caller decides where
// the last reference is dropped.
std::shared_ptr<TSoundStream> TakeFrom(std::vector<std::shared_ptr<TSoundStream>>& list, TSoundStream* stream) {
    auto it = std::find_if(list.begin(), list.end(), [stream](const auto& s) { return s.get() == stream; });
    if (it == list.end()) return nullptr;
    std::shared_ptr<TSoundStream> taken = std::move(*it);
    list.erase(it);
    return taken;
}

}  // namespace

TSoundManager* GetSoundManager() { return gSoundManager.load(std::memory_order_acquire); }
void SetSoundManager(TSoundManager* manager) { gSoundManager.store(manager, std::memory_order_release); }

void LockSoundManager() {
    if (TSoundManager* manager = GetSoundManager()) manager->Lock();
}

void UnlockSoundManager() {
    if (TSoundManager* manager = GetSoundManager()) manager->Unlock();
}

TSoundManager::TSoundManager(TSoundManagerConfig config)
    : mData(std::make_unique<TSoundManagerData>()), mConfig(std::move(config)) {
    if (!mConfig.openDevice) mConfig.openDevice = OpenRealDevice;
}

TSoundManager::~TSoundManager() {
    // Sounds that outlive the manager then find none instead of a deleted one.
    TSoundManager* self = this;
    // Cleared only if this manager is still the current one; a successor already set stays in
    // place.
    gSoundManager.compare_exchange_strong(self, nullptr);
    Lock();
    mData->stop = true;
    Unlock();
    {
        // Taking wakeMutex means the thread either has yet to test stop or is already waiting.
        // Otherwise the notice could fall between the two and be lost, and the join would wait out
        // the period.
        std::lock_guard wakeLock(mData->wakeMutex);
        mData->wake.notify_all();
    }
    // Joined without the manager's lock, which the thread may be waiting for at that moment.
    mData->thread.Join();
    Lock();
    // Emptied after the join, so no Update is walking the lists, and while the device in mData
    // still exists.
    mData->retiring.clear();
    mData->streams.clear();
    Unlock();
}

void TSoundManager::StartPollThread() {
    if (!mConfig.pollThread || mData->thread.IsRunning()) return;
    TSoundManagerData* data = mData.get();
    mData->thread.Start([this, data] {
        while (!data->stop) {
            Lock();
            // Tested again because stop may have been set while this thread waited for the lock.
            if (!data->stop) Update();
            Unlock();
            std::unique_lock wakeLock(data->wakeMutex);
            // The sleep is outside the manager's lock, so other threads can work with the streams
            // meanwhile.
            data->wake.wait_for(wakeLock, std::chrono::milliseconds(kPollPeriodMs),
                                [data] { return data->stop.load(); });
        }
    });
}

bool TSoundManager::Init() {
    if (mInitialised) return true;
    // The poll thread reads the clock under the lock, and a retried Init may find it running.
    Lock();
    mClock.Reset();
    mClock.Start();
    Unlock();
    // Started before the device is opened, so the polling runs even when that fails. mInitialised
    // then stays false and Init can be called again, which finds the thread running and starts no
    // second one.
    StartPollThread();
    if (!OpenDevice()) return false;
    mInitialised = true;
    return true;
}

bool TSoundManager::OpenDevice() {
    std::unique_ptr<os::TAudioDevice> device;
    const os::TAudioResult opened = mConfig.openDevice(device);
    if (os::AudioFailed(opened) || !device) {
        const std::string why = os::TAudioDevice::OutputError();
        LogPrintf("The sound output could not be opened: %s", why.empty() ? os::AudioResultName(opened) : why.c_str());
        return false;
    }
    os::TAudioBufferDesc desc;
    desc.flags = os::kAudioBufferPrimary;
    std::unique_ptr<os::TAudioBuffer> primary;
    if (os::AudioFailed(device->CreateBuffer(desc, primary))) return false;
    // The device keeps playing in its present format when this is refused.
    primary->SetFormat(os::MakePcmFormat(2, 44100, 16));
    Lock();
    // Device and primary buffer are built in locals and stored together under the lock, so a
    // failure above leaves mData as it was.
    mData->device = std::move(device);
    mData->primaryBuffer = std::move(primary);
    Unlock();
    return true;
}

void TSoundManager::Lock() {
    mData->mutex->Lock();
    // The depth is raised after locking and lowered before unlocking, so both changes happen while
    // the mutex is held.
    ++mData->lockDepth;
}

void TSoundManager::Unlock() {
    --mData->lockDepth;
    mData->mutex->Unlock();
}

void TSoundManager::AddStream(const std::shared_ptr<TSoundStream>& stream) {
    if (!stream) return;
    Lock();
    mData->streams.push_back(stream);
    Unlock();
}

void TSoundManager::RemoveStream(TSoundStream* stream) {
    Lock();
    // The stream may be in either list, or in neither, in which case nothing happens.
    std::shared_ptr<TSoundStream> playing = TakeFrom(mData->streams, stream);
    std::shared_ptr<TSoundStream> retired = TakeFrom(mData->retiring, stream);
    // The stream may go here, still under the lock.
    playing.reset();
    retired.reset();
    Unlock();
}

// Takes no lock itself: CheckStreams calls it under the one Update holds. Moving the reference
// rather than dropping it keeps the stream from being destroyed in the middle of the walk.
void TSoundManager::RetireStream(TSoundStream* stream) {
    if (std::shared_ptr<TSoundStream> finished = TakeFrom(mData->streams, stream))
        mData->retiring.push_back(std::move(finished));
}

void TSoundManager::CheckStreams() {
    if (mClock.GetTime() <= kCheckIntervalMs) return;
    mClock.Reset();
    mClock.Start();
    // A finished stream leaves the list where it stood; the walk goes on with its successor.
    size_t i = 0;
    while (i < mData->streams.size()) {
        TSoundStream* stream = mData->streams[i].get();
        // With streams A, B, C and B finished, C slides to index 1 and is checked next, so the
        // index must not advance.
        if (stream->Update(false)) {
            ++i;
        } else {
            RetireStream(stream);
        }
    }
}

void TSoundManager::Update() {
    Lock();
    CheckStreams();
    Unlock();
}

void TSoundManager::ProcessFinished() {
    Lock();
    // Streams with no other holder are destroyed here, on the calling thread and under the lock.
    mData->retiring.clear();
    Unlock();
}

float TSoundManager::GetGroupVolume(int group) {
    Lock();
    float volume = mData->masterVolume * mData->hostFactor;
    auto it = mData->groupVolumes.find(group);
    // A group without an entry counts as 1, and find adds none. Master 0.8, host factor 0.5 and
    // group 0.5 give 0.2.
    if (it != mData->groupVolumes.end()) volume *= it->second;
    Unlock();
    return volume;
}

void TSoundManager::SetMasterVolume(float volume) {
    Lock();
    mData->masterVolume = volume;
    Unlock();
    ApplyVolumes();
}

float TSoundManager::GetMasterVolume() {
    Lock();
    float volume = mData->masterVolume;
    Unlock();
    return volume;
}

void TSoundManager::SetHostVolumeFactor(float factor) {
    Lock();
    mData->hostFactor = factor;
    Unlock();
    ApplyVolumes();
}

float TSoundManager::GetHostVolumeFactor() {
    Lock();
    float factor = mData->hostFactor;
    Unlock();
    return factor;
}

void TSoundManager::SetGroupVolume(int group, float volume) {
    Lock();
    mData->groupVolumes[group] = volume;
    Unlock();
    ApplyVolumes();
}

void TSoundManager::ApplyVolumes() {
    Lock();
    for (const std::shared_ptr<TSoundStream>& stream : mData->streams) ApplyStreamVolume(*stream);
    Unlock();
}

void TSoundManager::ApplyStreamVolume(TSoundStream& stream) {
    float volume = GetGroupVolume(stream.GetGroup());
    // A device may skip a volume equal to the one it last saw, so the new one always arrives
    // as a change.
    stream.SetVolume(volume < 0.5f ? volume + 0.05f : volume - 0.05f);
    stream.SetVolume(volume);
}

void TSoundManager::SetEnabled(bool enabled) {
    Lock();
    mEnabled = enabled;
    for (const std::shared_ptr<TSoundStream>& stream : mData->streams) stream->SetSystemPaused(!enabled);
    // Volumes are sent again only on resuming, after the streams have left their system pause.
    if (enabled) ApplyVolumes();
    Unlock();
}

// Takes no lock and lends the pointer; the manager remains the owner, and it is null until a
// device has opened.
os::TAudioDevice* TSoundManager::GetDevice() { return mData->device.get(); }

size_t TSoundManager::GetStreamCount() {
    Lock();
    size_t count = mData->streams.size();
    Unlock();
    return count;
}

size_t TSoundManager::GetRetiringCount() {
    Lock();
    size_t count = mData->retiring.size();
    Unlock();
    return count;
}
