/*
 * Loads each sound once per asset key and starts, pauses and stops its playings. Get splits the
 * name into file and group, looks for the key among the cached assets, and otherwise registers a
 * new sound and lets its TSoundData load the file. Play gives every playing its own spooler and
 * stream over that shared data and records a handle in mInstances, the set that Pause,
 * RemoveInstance and StopAll work through. That set and the streams are touched under the sound
 * manager's lock.
 */
#include "sound/TSound.h"

#include "core/File.h"
#include "core/Log.h"
#include "core/TAssetManager.h"
#include "core/TAssetMap.h"
#include "sound/TMemSpooler.h"
#include "sound/TSoundData.h"
#include "sound/TSoundManager.h"
#include "sound/TSoundStream.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr double kStreamBufferSeconds = 2.0;

}  // namespace

// The back pointer is a plain one, so the destructor has to clear it: GetData may have given the
// data to holders that outlive the sound.
TSound::TSound() : mData(std::make_shared<TSoundData>()) { mData->mOwner = this; }

TSound::~TSound() {
    TSoundManagerLock lock;
    mData->mOwner = nullptr;
    StopAll();
    mData.reset();
}

std::shared_ptr<TSound> TSound::Find(const TString& key) {
    TAssetManager* assets = GetAssetManager();
    return assets ? AssetCast<TSound>(assets->FindAsset(key)) : nullptr;
}

std::shared_ptr<TSound> TSound::Create(const TString& key) {
    auto sound = std::make_shared<TSound>();
    // Without an asset manager the sound is still handed out, only not cached.
    if (TAssetManager* assets = GetAssetManager()) assets->RegisterAsset(key, sound);
    return sound;
}

std::shared_ptr<TSound> TSound::Get(const TString& name, bool inMemory, int defaultGroup) {
    if (name.IsEmpty()) return nullptr;
    TString fileName = name;
    int group = defaultGroup;
    int query = name.FindChar('?');
    if (query >= 0) {
        int groupAt = name.Find(TString("group="), 0, query);
        // The 6 skips "group=". In memory, "a.ogg?group=3" becomes file "a.ogg", group 3 and key
        // "a.ogg;1;3", so it shares its sound with plain "a.ogg" asked for with default group 3.
        if (groupAt >= 0) group = std::atoi(name.CStr() + groupAt + 6);
        fileName = name.Substr(0, query);
    }
    TString key = TString::Format("%s;%d;%d", fileName.CStr(), inMemory ? 1 : 0, group);
    if (std::shared_ptr<TSound> cached = Find(key)) return cached;

    std::shared_ptr<TSound> sound = Create(key);
    sound->mData->mName = fileName;
    sound->mData->mGroup = group;
    if (fileName.Find(TString(".ogg")) < 0) return nullptr;
    TFile* file = FileOpen(fileName.CStr(), kFileReadBinary);
    if (!file) {
        LogPrintf("OGG file not found: %s", fileName.CStr());
        return nullptr;
    }
    // LoadOgg owns the file from here on and closes it on failure.
    if (!sound->mData->LoadOgg(file, !inMemory)) return nullptr;
    return sound;
}

std::shared_ptr<TSoundInstance> TSound::Play(bool loop) {
    if (!mData->IsLoaded()) {
        LogPrintf("Play of uninitialized sound");
        return nullptr;
    }
    TSoundManager* manager = GetSoundManager();
    if (!manager) {
        LogPrintf("No Sound Manager");
        return nullptr;
    }
    // Held throughout, so the poll thread never meets the stream between its buffer and its
    // start.
    TSoundManagerLock lock(manager);
    std::shared_ptr<TSoundStream> stream =
        TSoundStream::Create(manager, std::make_unique<TMemSpooler>(mData), loop, mData->mGroup, mData);
    auto instance = std::make_shared<TSoundInstance>(stream.get());
    // Recorded before the stream starts, so a playing stream can be found by Pause and StopAll.
    mData->mInstances.insert(instance);
    stream->CreateBuffer(mData->mRate, mData->mChannels, 16, kStreamBufferSeconds);
    // One-shot needs a buffer that outlasts the whole sound: with a buffer of 2 seconds, a sound
    // of 1.5 qualifies and one of 3 does not. A loop never does, and neither does a stream without
    // a buffer.
    const bool oneShot = !loop && stream->GetBuffer() && stream->GetBufferSeconds() > mData->mSeconds;
    stream->Play(oneShot);
    stream->SetInstance(instance);
    return instance;
}

bool TSound::Pause(bool pause) {
    TSoundManagerLock lock;
    // Instances whose stream has ended stay in the set with a null stream and are passed over.
    for (const std::shared_ptr<TSoundInstance>& instance : mData->mInstances)
        if (TSoundStream* stream = instance->GetStream()) stream->Pause(pause);
    return !mData->mInstances.empty();
}

bool TSound::RemoveInstance(const std::shared_ptr<TSoundInstance>& instance) {
    if (!instance) return false;
    TSoundManagerLock lock;
    // Kept alive until the stream has let go of it.
    std::shared_ptr<TSoundInstance> keep = instance;
    mData->mInstances.erase(instance);
    TSoundStream* stream = instance->GetStream();
    // The owner is compared so that a handle from another sound does not stop that sound's stream.
    // The result is true for any non-null handle, even one that was not in the set.
    if (stream && stream->GetOwner() == mData) stream->Stop(false);
    return true;
}

bool TSound::StopAll() {
    TSoundManagerLock lock;
    // A copy is walked because RemoveInstance erases from the set, which would invalidate the
    // iterator of a loop over it.
    std::vector<std::shared_ptr<TSoundInstance>> instances(mData->mInstances.begin(), mData->mInstances.end());
    for (const std::shared_ptr<TSoundInstance>& instance : instances) RemoveInstance(instance);
    return !instances.empty();
}

void RegisterSoundAssetLoader() {
    SetAssetLoader(TAssetLoaderSlot::kSound,
                   [](const TString& name) -> std::shared_ptr<TAsset> { return TSound::Get(name, true, 0); });
}
