#pragma once
// The sound manager: owns the audio device and every playing stream, refills the streams from
// a poll thread, destroys finished streams on the main thread and applies the master and group
// volumes. Sound is optional: without a device the manager still exists, Init answers false and
// streams time themselves by their clocks without making a sound.
//
// Threads: the poll thread refills and retires streams; everything else runs on the main
// thread. One recursive mutex guards the stream lists, the volumes and every stream operation,
// and the poll thread holds it for its whole step. The audio device's own output thread never
// takes it.

#include "core/TClock.h"
#include "os/audio/AudioDevice.h"
#include "os/audio/AudioTypes.h"

#include <functional>
#include <memory>

class TSoundStream;
struct TSoundManagerData;

// Opens the device the manager plays on; a failure code leaves the manager uninitialised.
using TAudioDeviceFactory = std::function<os::TAudioResult(std::unique_ptr<os::TAudioDevice>& device)>;

struct TSoundManagerConfig {
    // Empty: the real output.
    TAudioDeviceFactory openDevice;
    // Tests that drive Update themselves turn the poll thread off.
    bool pollThread = true;
};

class TSoundManager {
public:
    explicit TSoundManager(TSoundManagerConfig config = {});
    virtual ~TSoundManager();
    TSoundManager(const TSoundManager&) = delete;
    TSoundManager& operator=(const TSoundManager&) = delete;

    // Starts the poll thread (once, however often Init is called) and opens the device with a
    // 16-bit stereo 44100 Hz primary format. True at once when already initialised; a failed
    // Init may be tried again.
    bool Init();
    bool IsInitialised() const { return mInitialised; }
    bool IsEnabled() const { return mEnabled; }

    void Lock();
    void Unlock();

    // Called by the stream's factory.
    void AddStream(const std::shared_ptr<TSoundStream>& stream);
    // Takes the stream out of both lists; that may destroy it at once.
    void RemoveStream(TSoundStream* stream);
    // Moves a playing stream to the finished ones that ProcessFinished destroys. The caller
    // holds the lock.
    void RetireStream(TSoundStream* stream);

    // Refills every stream when more than 500 ms have passed since the last check, and retires
    // the ones that have finished.
    void CheckStreams();
    // The poll thread's step.
    void Update();
    // Main thread, every idle pass: destroys the retired streams.
    void ProcessFinished();

    // The master volume times the host's factor times the group's volume (no group factor for
    // a group never set).
    float GetGroupVolume(int group);
    // The player's own volume.
    void SetMasterVolume(float volume);
    float GetMasterVolume();
    // A portal host's mute (0) or sound (1): its own factor, so that the host and the player
    // never undo each other's choice.
    void SetHostVolumeFactor(float factor);
    float GetHostVolumeFactor();
    void SetGroupVolume(int group, float volume);
    void ApplyVolumes();
    void ApplyStreamVolume(TSoundStream& stream);

    // False while the application is inactive or minimised: every stream is held in system
    // pause, and only those the switch paused are resumed when it comes back.
    void SetEnabled(bool enabled);

    // The open device, null while not initialised (tests reach the test controls through it).
    os::TAudioDevice* GetDevice();
    // How many streams play and how many wait for ProcessFinished.
    size_t GetStreamCount();
    size_t GetRetiringCount();

private:
    void StartPollThread();
    bool OpenDevice();

    std::unique_ptr<TSoundManagerData> mData;
    TClock mClock;  // time since the last stream check
    TSoundManagerConfig mConfig;
    bool mInitialised = false;
    bool mEnabled = true;
};

// The application's sound manager, or null while there is none. The application installs its
// manager here once InitSound has created it; a manager that goes clears it. Sounds reach the
// manager through it.
TSoundManager* GetSoundManager();
void SetSoundManager(TSoundManager* manager);

// The installed manager's lock; nothing happens while there is no manager (and so no poll
// thread to guard against).
void LockSoundManager();
void UnlockSoundManager();

// Holds the installed manager's lock for a scope.
class TSoundManagerLock {
public:
    TSoundManagerLock() : mManager(GetSoundManager()) {
        if (mManager) mManager->Lock();
    }
    explicit TSoundManagerLock(TSoundManager* manager) : mManager(manager) {
        if (mManager) mManager->Lock();
    }
    ~TSoundManagerLock() {
        if (mManager) mManager->Unlock();
    }
    TSoundManagerLock(const TSoundManagerLock&) = delete;
    TSoundManagerLock& operator=(const TSoundManagerLock&) = delete;

private:
    TSoundManager* mManager;
};
