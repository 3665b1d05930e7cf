#pragma once
// A sound asset: one Ogg Vorbis file, cached in the asset manager under its name, its loading
// mode and its volume group, and played any number of times at once.

#include "core/TAsset.h"
#include "core/TString.h"
#include "sound/TSoundInstance.h"

#include <memory>

class TSoundData;

class TSound : public TAsset {
public:
    static TClassId ClassId() { return MakeClassId(&TSound::ClassId); }
    bool IsKindOf(TClassId id) const override { return id == ClassId() || TAsset::IsKindOf(id); }

    TSound();
    ~TSound() override;

    // The sound of that file, loaded on first use: decoded into memory (`inMemory`, short
    // sounds decoded whole) or streamed from the file. A "?group=N" behind the name picks the
    // volume group, else `defaultGroup`. Null (with a log line) when it cannot be loaded.
    static std::shared_ptr<TSound> Get(const TString& name, bool inMemory, int defaultGroup);
    // The cached sound under an asset key ("name;inMemory;group"), or null.
    static std::shared_ptr<TSound> Find(const TString& key);
    // A new, empty sound registered under the key.
    static std::shared_ptr<TSound> Create(const TString& key);

    // Starts one playing; null (with a log line) when the sound was never loaded or there is
    // no sound manager. Plays silently by the clock when there is no device.
    std::shared_ptr<TSoundInstance> Play(bool loop);
    // Pauses or resumes every instance that still plays; true when there were instances.
    bool Pause(bool pause);
    // Forgets the instance and stops its stream when that still plays this sound.
    bool RemoveInstance(const std::shared_ptr<TSoundInstance>& instance);
    bool StopAll();

    std::shared_ptr<TSoundData> GetData() const { return mData; }

private:
    std::shared_ptr<TSoundData> mData;
};

// Lets asset maps load sounds by name (in memory, default group 0). The application calls
// this once at start-up.
void RegisterSoundAssetLoader();
