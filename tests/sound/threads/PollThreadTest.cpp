// The real poll thread on the null device, whose cursors follow the clock: the main thread
// plays, pauses, stops, changes volumes and destroys finished streams while the poll thread
// refills and retires them. Run under ThreadSanitizer by `make tsan`.

#include "OggFixture.h"
#include "support/TempLog.h"
#include "support/ScopeExit.h"
#include "core/TAssetManager.h"
#include "os/system/Time.h"
#include "sound/TSound.h"
#include "sound/TSoundManager.h"
#include "sound/TSoundStream.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// A host clock that runs twenty times as fast as the real one, so that the poll thread's
// half-second checks come every 25 ms of the test.
class FastClock {
public:
    FastClock() {
        sStart = RealMs();
        os::SetTimeSource(&Read);
    }
    ~FastClock() { os::SetTimeSource(nullptr); }

private:
    static uint32_t RealMs() {
        timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
    }
    static uint32_t Read() { return (RealMs() - sStart.load()) * 20; }
    static inline std::atomic<uint32_t> sStart{0};
};

TEST(PollThreadTest, MainThreadOperationsRunBesideRefillsAndRetirements) {
    TempLog log;
    FastClock clock;
    TAssetManager assets;
    SetAssetManager(&assets);
    const TScopeExit forgetAssets([] { SetAssetManager(nullptr); });
    TMemoryOgg shortOne("sfx/short.ogg", EncodeOgg({.seconds = 0.3, .channels = 1, .rate = 22050}));
    TMemoryOgg longOne("music/long.ogg", EncodeOgg({.seconds = 2.5, .channels = 2, .rate = 44100}));
    {
        TSoundManagerConfig config;
        config.openDevice = [](std::unique_ptr<os::TAudioDevice>& device) {
            return os::TAudioDevice::Create(os::TAudioBackendKind::kNull, device);
        };
        TSoundManager manager(config);
        ASSERT_TRUE(manager.Init());
        SetSoundManager(&manager);
        const TScopeExit forgetManager([] { SetSoundManager(nullptr); });
        std::shared_ptr<TSound> effect = TSound::Get("sfx/short.ogg", true, 1000);
        std::shared_ptr<TSound> streamed = TSound::Get("music/long.ogg", false, 1001);
        std::shared_ptr<TSound> inMemory = TSound::Get("music/long.ogg", true, 1001);
        ASSERT_TRUE(effect && streamed && inMemory);

        std::shared_ptr<TSoundInstance> music = streamed->Play(true);
        std::vector<std::shared_ptr<TSoundInstance>> oneShots;
        size_t finished = 0;
        for (int round = 0; round < 120; ++round) {
            oneShots.push_back(effect->Play(false));
            if (round % 7 == 0) inMemory->Play(false);
            if (round % 5 == 0) streamed->Pause(round % 10 == 0);
            if (round % 11 == 0) manager.SetGroupVolume(1000 + round % 2, (round % 9) / 8.0f);
            if (round % 13 == 0) manager.SetEnabled(round % 26 != 0);
            if (round % 17 == 0) inMemory->StopAll();
            manager.ProcessFinished();
            os::SleepMs(5);
        }
        manager.SetEnabled(true);
        // Every one-shot ends by itself within a few checks.
        for (int wait = 0; wait < 400 && finished < oneShots.size(); ++wait) {
            manager.ProcessFinished();
            finished = 0;
            manager.Lock();
            for (const auto& instance : oneShots) finished += instance->GetStream() == nullptr;
            manager.Unlock();
            os::SleepMs(5);
        }
        EXPECT_EQ(finished, oneShots.size());
        manager.Lock();
        EXPECT_NE(music->GetStream(), nullptr) << "the looping music plays on";
        manager.Unlock();
        // The sounds go after their manager here; their streams went with it. (The guard
        // does the same when an assertion leaves early.)
        SetSoundManager(nullptr);
    }
}

}  // namespace
