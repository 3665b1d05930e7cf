// Whole lives of sounds on the manual device and without a device: one-shots retired by the
// poll step and destroyed on the main thread, long sounds drained after their end, loops that
// never end, and what the device actually plays across a loop.

#include "OggFixture.h"
#include "SoundTestSupport.h"
#include "sound/TSound.h"
#include "sound/TSoundData.h"
#include "sound/TSoundStream.h"

#include <vector>

namespace {

// Drives sounds through their lives by moving time by hand: device time through Advance or Render,
// the manager's time through Poll with milliseconds. A stream that has ended leaves the manager's
// stream count and joins the retiring ones, and it still exists until ProcessFinished destroys it.
// Its instance then remains without a stream. NoDeviceTest follows the same path where no buffer
// exists and only the polled clock can end a stream.
class LifecycleTest : public SoundScene {
protected:
    // Stores the encoded file before asking for the sound, so that the name can be found and its
    // bytes stay available to a sound that is not held in memory.
    std::shared_ptr<TSound> Load(const std::string& name, const TOggTone& tone, bool inMemory = true) {
        mFiles.push_back(std::make_unique<TMemoryOgg>(name, EncodeOgg(tone)));
        return TSound::Get(name.c_str(), inMemory, 1000);
    }
    // Half a second of hearing, then the poll step: what the device and the poll thread do
    // between two checks. Gives up after `limit` steps; returns the steps it took to finish.
    int PlayUntilFinished(TSoundInstance& instance, int limit) {
        // Yields three kinds of answer: the step at which something retired, 0 when the limit ran
        // out, and -1 when the instance has no stream at the start of a step. Callers that want an
        // end must therefore test for more than 0.
        for (int step = 1; step <= limit; ++step) {
            TSoundStream* stream = instance.GetStream();
            if (!stream) return -1;
            if (os::TAudioBuffer* buffer = stream->GetBuffer()) {
                os::TAudioFormat format;
                buffer->GetFormat(&format);
                os::TAudioTestControl::Advance(*buffer, format.bytesPerSecond / 2);
            }
            // One millisecond more than the half second the buffer has just been advanced by.
            Poll(501);
            // Counts the retiring streams of the whole manager and not just this one, so no stream
            // from earlier may still be waiting for ProcessFinished when this is called.
            if (mManager.GetRetiringCount() > 0) return step;
        }
        return 0;
    }

    // Keeps each file for the life of the fixture. The last entry is the most recently loaded one,
    // which the loop wrap test decodes for comparison.
    std::vector<std::unique_ptr<TMemoryOgg>> mFiles;
};

TEST_F(LifecycleTest, AShortOneShotIsRetiredAndThenDestroyedOnTheMainThread) {
    std::shared_ptr<TSound> sound = Load("sfx/click.ogg", {.seconds = 0.3, .channels = 1, .rate = 22050});
    ASSERT_NE(sound, nullptr);
    std::shared_ptr<TSoundInstance> instance = sound->Play(false);
    ASSERT_NE(instance, nullptr);
    ASSERT_NE(instance->GetStream(), nullptr);
    EXPECT_TRUE(instance->GetStream()->IsOneShot());
    EXPECT_EQ(instance->GetStream()->GetInstance(), instance);

    int steps = PlayUntilFinished(*instance, 10);
    EXPECT_GT(steps, 0);
    EXPECT_LE(steps, 5) << "ends within about two seconds";
    // The stream has left the count of running streams although its object still exists; the next
    // two checks separate retirement from destruction.
    EXPECT_EQ(mManager.GetStreamCount(), 0u);
    EXPECT_NE(instance->GetStream(), nullptr) << "retired streams live until the main thread's idle pass";

    mManager.ProcessFinished();
    EXPECT_EQ(instance->GetStream(), nullptr);
    EXPECT_EQ(mManager.GetRetiringCount(), 0u);
    EXPECT_TRUE(sound->Pause(true)) << "the finished instance is still the sound's";
}

TEST_F(LifecycleTest, ALongSoundWithoutLoopPlaysThroughTheLoopingBufferAndDrains) {
    std::shared_ptr<TSound> sound = Load("sfx/long.ogg", {.seconds = 3.0, .channels = 2, .rate = 22050});
    ASSERT_NE(sound, nullptr);
    std::shared_ptr<TSoundInstance> instance = sound->Play(false);
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->GetStream()->IsOneShot());
    int steps = PlayUntilFinished(*instance, 20);
    // Not before its three seconds (six checks) have been heard, and at most one buffer of
    // two seconds behind them.
    EXPECT_GE(steps, 6);
    EXPECT_LE(steps, 10);
}

// The 24 steps are twelve seconds, about seventeen passes of a 0.7 second sound. StopAll removes
// the stream at once, without ProcessFinished, so the second round starts from an empty manager.
TEST_F(LifecycleTest, LoopsNeverEndByThemselves) {
    for (bool inMemory : {true, false}) {
        SCOPED_TRACE(inMemory);
        std::shared_ptr<TSound> sound = Load(std::string("music/loop") + (inMemory ? "1" : "0") + ".ogg",
                                             {.seconds = 0.7, .channels = 2, .rate = 44100}, inMemory);
        ASSERT_NE(sound, nullptr);
        std::shared_ptr<TSoundInstance> instance = sound->Play(true);
        EXPECT_EQ(PlayUntilFinished(*instance, 24), 0);
        EXPECT_TRUE(sound->StopAll());
        EXPECT_EQ(instance->GetStream(), nullptr);
        EXPECT_EQ(mManager.GetStreamCount(), 0u);
    }
}

TEST_F(LifecycleTest, TheDevicePlaysExactlyTheDecodedSoundAcrossLoopWraps) {
    // 44100 Hz stereo, the output's own format, at full volume: the mixer hands the samples
    // through unchanged.
    for (double seconds : {0.7, 1.5, 2.6}) {
        SCOPED_TRACE(seconds);
        std::string name = "music/wrap" + std::to_string(int(seconds * 10)) + ".ogg";
        std::shared_ptr<TSound> sound = Load(name, {.seconds = seconds, .channels = 2, .rate = 44100});
        ASSERT_NE(sound, nullptr);
        // Decodes the same file independently of the sound, as the reference for what the device
        // should output.
        const std::vector<uint8_t> pcm = DecodeOgg(mFiles.back()->Bytes());
        std::shared_ptr<TSoundInstance> instance = sound->Play(true);
        ASSERT_NE(instance, nullptr);

        std::vector<int16_t> heard;
        const uint32_t quarter = 44100 / 4;
        // 28 quarters of 11025 frames give 617400 samples. That is ten passes of the 0.7 second
        // sound and more than two and a half of the longest, so each length crosses its wrap at
        // least twice.
        for (int step = 0; step < 28; ++step) {  // seven seconds
            std::vector<int16_t> out(quarter * 2);
            ASSERT_EQ(os::TAudioTestControl::Render(*mManager.GetDevice(), out.data(), quarter), os::kAudioOk);
            heard.insert(heard.end(), out.begin(), out.end());
            // Polls after every second quarter, so the manager runs at half-second intervals
            // between the renders, as in PlayUntilFinished.
            if (step % 2 == 1) Poll(501);
        }
        // Counts 16-bit values over both channels, not frames, to match the interleaved output.
        const size_t samples = pcm.size() / 2;
        for (size_t i = 0; i < heard.size(); ++i) {
            // Wraps the position and turns it into a byte offset. For 0.7 seconds, 61740 samples,
            // output sample 61740 is compared with byte 0 again. The two bytes are joined low byte
            // first.
            size_t at = (i % samples) * 2;
            int16_t expected = static_cast<int16_t>(pcm[at] | (pcm[at + 1] << 8));
            // Stops at the first difference, since one shift would otherwise report nearly every
            // later sample as well.
            if (heard[i] != expected) FAIL() << "sample " << i << " of " << heard.size();
        }
        sound->StopAll();
    }
}

// Pausing must succeed while the sound still owns an instance without a stream, and has to reach
// the one that is playing. Dropping the last reference to the sound then removes the running
// stream, though the test still holds the instance and can look at it.
TEST_F(LifecycleTest, DestroyingASoundStopsItsInstancesAndPauseSkipsFinishedOnes) {
    std::shared_ptr<TSound> sound = Load("sfx/pop.ogg", {.seconds = 0.3});
    ASSERT_NE(sound, nullptr);
    std::shared_ptr<TSoundInstance> finished = sound->Play(false);
    PlayUntilFinished(*finished, 10);
    mManager.ProcessFinished();
    ASSERT_EQ(finished->GetStream(), nullptr);

    std::shared_ptr<TSoundInstance> playing = sound->Play(true);
    ASSERT_NE(playing->GetStream(), nullptr);
    EXPECT_TRUE(sound->Pause(true));
    EXPECT_TRUE(playing->GetStream()->IsPaused());
    EXPECT_TRUE(sound->Pause(false));
    EXPECT_FALSE(playing->GetStream()->IsPaused());

    EXPECT_FALSE(sound->RemoveInstance(nullptr));
    sound.reset();
    EXPECT_EQ(playing->GetStream(), nullptr);
    EXPECT_EQ(mManager.GetStreamCount(), 0u);
}

// Uses the same scene with a configuration that leaves the manager uninitialised, so streams have
// no buffer.
class NoDeviceTest : public SoundScene {
protected:
    NoDeviceTest() : SoundScene(NoDeviceConfig()) {}
};

// The clock reaches 1.0 second, stands still for the paused 5000 ms, goes on to 2.9 and passes the
// length of 3.0 with the last 600 ms. The sound was started as a loop and ends all the same.
TEST_F(NoDeviceTest, StreamsEndByTheirClockLoopingOrNot) {
    EXPECT_FALSE(mManager.IsInitialised());
    TMemoryOgg ogg("music/silent.ogg", EncodeOgg({.seconds = 3.0, .channels = 1, .rate = 22050}));
    std::shared_ptr<TSound> sound = TSound::Get("music/silent.ogg", false, 1001);
    ASSERT_NE(sound, nullptr);
    std::shared_ptr<TSoundInstance> music = sound->Play(true);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->GetStream()->GetBuffer(), nullptr);

    Poll(1000);
    sound->Pause(true);  // a paused clock holds the stream back
    Poll(5000);
    EXPECT_EQ(mManager.GetStreamCount(), 1u);
    sound->Pause(false);
    Poll(1900);
    EXPECT_EQ(mManager.GetStreamCount(), 1u) << "2.9 seconds of its clock";
    Poll(600);
    EXPECT_EQ(mManager.GetRetiringCount(), 1u);
    mManager.ProcessFinished();
    EXPECT_EQ(music->GetStream(), nullptr);
}

// Both streams stand still during the 3000 ms while the manager is disabled, or they would have
// passed their one second. After enabling, 1100 ms finish only the stream that the program had not
// paused itself.
TEST_F(NoDeviceTest, SystemPauseHoldsTheClockButNotAProgramPause) {
    TMemoryOgg ogg("music/silent.ogg", EncodeOgg({.seconds = 1.0, .channels = 1, .rate = 22050}));
    std::shared_ptr<TSound> sound = TSound::Get("music/silent.ogg", false, 1001);
    ASSERT_NE(sound, nullptr);
    std::shared_ptr<TSoundInstance> kept = sound->Play(true);
    std::shared_ptr<TSoundInstance> paused = sound->Play(true);
    paused->GetStream()->Pause(true);
    mManager.SetEnabled(false);
    Poll(3000);
    mManager.SetEnabled(true);
    EXPECT_EQ(mManager.GetStreamCount(), 2u);
    Poll(1100);
    // The ended stream is merely retired, as ProcessFinished has not run, so its instance still
    // has it.
    EXPECT_EQ(kept->GetStream() != nullptr, true);
    EXPECT_EQ(mManager.GetStreamCount(), 1u)
        << "the system-paused stream ran on to its end, the program-paused one holds";
    EXPECT_TRUE(paused->GetStream()->IsPaused());
}

}  // namespace
