#pragma once
// The scene of most sound tests: a fake application clock, an asset manager, and a sound
// manager on the manual device (cursors move only when the test moves them) without its poll
// thread, so every refill happens exactly when the test calls for it.

#include <gtest/gtest.h>

#include "FakeAppTime.h"
#include "support/TempLog.h"
#include "core/TAssetManager.h"
#include "os/audio/AudioTestControl.h"
#include "sound/TSoundManager.h"

#include <memory>

inline TSoundManagerConfig ManualDeviceConfig() {
    TSoundManagerConfig config;
    config.openDevice = [](std::unique_ptr<os::TAudioDevice>& device) {
        return os::TAudioDevice::Create(os::TAudioBackendKind::kManual, device);
    };
    config.pollThread = false;
    return config;
}

inline TSoundManagerConfig NoDeviceConfig() {
    TSoundManagerConfig config;
    config.openDevice = [](std::unique_ptr<os::TAudioDevice>&) { return os::kAudioErrNoDriver; };
    config.pollThread = false;
    return config;
}

class SoundScene : public ::testing::Test {
protected:
    explicit SoundScene(TSoundManagerConfig config = ManualDeviceConfig()) : mManager(std::move(config)) {
        SetAssetManager(&mAssets);
        SetSoundManager(&mManager);
        mManager.Init();
    }
    ~SoundScene() override {
        SetSoundManager(nullptr);
        SetAssetManager(nullptr);
    }

    // The poll thread's step after `ms` more of application time.
    void Poll(uint32_t ms = 501) {
        mTime.Advance(ms);
        mManager.Update();
    }

    // Moves a playing buffer on as if `bytes` had been heard.
    static void Hear(os::TAudioBuffer* buffer, uint32_t bytes) {
        ASSERT_NE(buffer, nullptr);
        ASSERT_EQ(os::TAudioTestControl::Advance(*buffer, bytes), os::kAudioOk);
    }

    FakeAppTime mTime{1000};
    TempLog mLog;
    TAssetManager mAssets;
    TSoundManager mManager;
};
