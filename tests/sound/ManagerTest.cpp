// The manager's own life: initialising (once, or again after a failure), the stream check's
// interval, and closing down with streams still playing.

#include "OggFixture.h"
#include "SoundTestSupport.h"
#include "sound/TSound.h"
#include "sound/TSoundStream.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

size_t ThreadsOfThisProcess() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// A joined thread can still be listed for a moment while the kernel takes it down, so a count
// that should have fallen is read until it has (or a generous time is up).
size_t ThreadsOnceSettledAt(size_t expected) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    size_t threads = ThreadsOfThisProcess();
    while (threads != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        threads = ThreadsOfThisProcess();
    }
    return threads;
}

TEST(SoundManagerInitTest, ASecondInitStartsNoSecondPollThread) {
    int opens = 0;
    TSoundManagerConfig config;
    config.openDevice = [&opens](std::unique_ptr<os::TAudioDevice>& device) {
        // The first open fails, as with no sound card; later ones find the null device.
        if (++opens == 1) return os::kAudioErrNoDriver;
        return os::TAudioDevice::Create(os::TAudioBackendKind::kNull, device);
    };
    const size_t before = ThreadsOfThisProcess();
    {
        TSoundManager manager(config);
        EXPECT_FALSE(manager.Init());
        EXPECT_FALSE(manager.IsInitialised());
        const size_t withThread = ThreadsOfThisProcess();
        EXPECT_EQ(withThread, before + 1);
        EXPECT_TRUE(manager.Init()) << "a failed Init may be tried again";
        EXPECT_TRUE(manager.Init());
        EXPECT_EQ(opens, 2) << "an initialised manager opens nothing more";
        EXPECT_EQ(ThreadsOfThisProcess(), withThread);
        EXPECT_NE(manager.GetDevice(), nullptr);
    }
    EXPECT_EQ(ThreadsOnceSettledAt(before), before) << "the poll thread ends with its manager";
}

class ManagerTest : public SoundScene {};

TEST_F(ManagerTest, StreamsAreCheckedOnlyAfterHalfASecond) {
    TMemoryOgg ogg("sfx/tick.ogg", EncodeOgg({.seconds = 0.2}));
    std::shared_ptr<TSound> sound = TSound::Get("sfx/tick.ogg", true, 0);
    ASSERT_NE(sound, nullptr);
    std::shared_ptr<TSoundInstance> instance = sound->Play(false);
    ASSERT_NE(instance, nullptr);
    os::TAudioBuffer* buffer = instance->GetStream()->GetBuffer();
    Hear(buffer, 88200);  // runs off the end of the one-shot buffer: it has finished
    Poll(1000);           // the first check after Init
    EXPECT_EQ(mManager.GetRetiringCount(), 0u) << "the second half is refilled first";
    Poll(500);
    EXPECT_EQ(mManager.GetRetiringCount(), 0u) << "500 ms are not more than 500 ms";
    Poll(1);
    EXPECT_EQ(mManager.GetRetiringCount(), 1u);
}

TEST_F(ManagerTest, ClosingDownWithStreamsPlayingClearsEveryInstance) {
    TMemoryOgg ogg("music/tune.ogg", EncodeOgg({.seconds = 2.5, .channels = 2, .rate = 44100}));
    std::shared_ptr<TSound> sound = TSound::Get("music/tune.ogg", false, 1001);
    ASSERT_NE(sound, nullptr);
    std::shared_ptr<TSoundInstance> a, b;
    {
        TSoundManager closing(ManualDeviceConfig());
        ASSERT_TRUE(closing.Init());
        SetSoundManager(&closing);
        a = sound->Play(true);
        b = sound->Play(false);
        b->GetStream()->Stop(true);
        ASSERT_EQ(closing.GetStreamCount(), 1u);
        ASSERT_EQ(closing.GetRetiringCount(), 1u);
    }
    EXPECT_EQ(GetSoundManager(), nullptr) << "a manager that goes uninstalls itself";
    SetSoundManager(&mManager);
    EXPECT_EQ(a->GetStream(), nullptr);
    EXPECT_EQ(b->GetStream(), nullptr);
    EXPECT_TRUE(sound->Pause(true));
    EXPECT_TRUE(sound->StopAll());
}

}  // namespace
