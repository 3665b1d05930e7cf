// Streams on the manual device: buffer sizes, which half a refill writes for each position of
// the cursors, draining after the end, pausing, volumes and lost buffers.

#include "SoundTestSupport.h"
#include "sound/TSoundStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Writes the number of each fill into every byte it fills and answers "more" from a script
// whose last answer holds from then on (true without a script).
class ScriptedSpooler : public TStreamSpooler {
public:
    struct Record {
        std::vector<const uint8_t*> destinations;
        std::vector<bool> more;
    };
    explicit ScriptedSpooler(Record& record, double seconds = 10.0) : mRecord(record), mSeconds(seconds) {}

    bool Fill(uint32_t bytes, uint8_t* destination, uint32_t& written, bool) override {
        size_t n = mRecord.destinations.size();
        mRecord.destinations.push_back(destination);
        std::memset(destination, static_cast<int>(n + 1), bytes);
        written += bytes;
        if (mRecord.more.empty()) return true;
        return mRecord.more[std::min(n, mRecord.more.size() - 1)];
    }
    void Seek(double) override {}
    double GetLength() override { return mSeconds; }

private:
    Record& mRecord;
    double mSeconds;
};

class RecordingStream : public TSoundStream {
public:
    RecordingStream(TSoundManager* manager, std::unique_ptr<TStreamSpooler> spooler, bool loop, int group,
                    std::weak_ptr<TSoundData> owner)
        : TSoundStream(manager, std::move(spooler), loop, group, std::move(owner)) {}
    void SetVolume(float volume) override {
        volumes.push_back(volume);
        TSoundStream::SetVolume(volume);
    }
    std::vector<float> volumes;
};

class StreamTest : public SoundScene {
protected:
    std::shared_ptr<RecordingStream> MakeStream(ScriptedSpooler::Record& record, int group = 1000, bool loop = true,
                                                double seconds = 10.0) {
        return TSoundStream::Create<RecordingStream>(&mManager, std::make_unique<ScriptedSpooler>(record, seconds),
                                                     loop, group, std::weak_ptr<TSoundData>());
    }
    // Which half a fill wrote: 1 or 2.
    static int HalfOf(TSoundStream& stream, const uint8_t* destination) {
        void* base = nullptr;
        uint32_t bytes = 0;
        stream.GetBuffer()->Lock(0, stream.GetBufferBytes(), &base, &bytes, nullptr, nullptr, 0);
        stream.GetBuffer()->Unlock(base, 0, nullptr, 0);
        return destination == base ? 1 : destination == static_cast<uint8_t*>(base) + bytes / 2 ? 2 : 0;
    }
    static uint32_t Status(TSoundStream& stream) {
        uint32_t status = 0;
        stream.GetBuffer()->GetStatus(&status);
        return status;
    }
    static int32_t Volume(TSoundStream& stream) {
        int32_t volume = 1;
        stream.GetBuffer()->GetVolume(&volume);
        return volume;
    }
};

TEST_F(StreamTest, TheBufferHoldsTwoSecondsInWholeBlocks) {
    struct Case {
        int rate, channels;
        double seconds;
        uint32_t bytes;
    };
    const Case cases[] = {
        {44100, 2, 2.0, 352800}, {22050, 1, 2.0, 88200},
        {22050, 2, 2.0, 176400}, {11025, 1, 2.0, 44104},  // 44100.5 bytes rounded up to a multiple of 8
        {8000, 1, 0.0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        ScriptedSpooler::Record record;
        auto stream = MakeStream(record);
        ASSERT_TRUE(stream->CreateBuffer(c.rate, c.channels, 16, c.seconds));
        EXPECT_EQ(stream->GetBufferBytes(), c.bytes);
        EXPECT_FLOAT_EQ(stream->GetBufferSeconds(), c.bytes / float(c.rate * c.channels * 2));
        ASSERT_EQ(record.destinations.size(), 1u) << "the first half is filled at once";
        EXPECT_EQ(HalfOf(*stream, record.destinations[0]), 1);
        stream->Stop(false);
    }
}

// 44100 Hz stereo: half = 176400; the write cursor leads by 15 ms, 2648 bytes.
struct CursorStep {
    uint32_t play;
    int filled;  // 0 none, else the half the refill wrote
    bool going;  // Update's answer
};

void RunSteps(TSoundStream& stream, ScriptedSpooler::Record& record, const std::vector<CursorStep>& steps,
              int (*halfOf)(TSoundStream&, const uint8_t*)) {
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i) + " at " + std::to_string(steps[i].play));
        size_t before = record.destinations.size();
        ASSERT_EQ(stream.GetBuffer()->SetCurrentPosition(steps[i].play), os::kAudioOk);
        EXPECT_EQ(stream.Update(false), steps[i].going);
        if (steps[i].filled == 0) {
            EXPECT_EQ(record.destinations.size(), before);
        } else {
            ASSERT_EQ(record.destinations.size(), before + 1);
            EXPECT_EQ(halfOf(stream, record.destinations.back()), steps[i].filled);
        }
    }
}

TEST_F(StreamTest, RefillsTheHalfThatIsNotPlaying) {
    ScriptedSpooler::Record record;
    auto stream = MakeStream(record);
    ASSERT_TRUE(stream->CreateBuffer(44100, 2, 16, 2.0));
    stream->Play(false);
    RunSteps(*stream, record,
             {
                 {0, 2, true},       // write cursor in the first half: the second is free
                 {100000, 0, true},  // still the first half playing, the second already written
                 {175000, 0, true},  // write cursor past the middle, play cursor not yet
                 {176400, 0, true},  // play cursor exactly at the middle
                 {176404, 1, true},  // both in the second half: the first is free
                 {300000, 0, true},
                 {352000, 2, true},  // write cursor wrapped to the start, play cursor at the end
                 {4, 0, true},
                 {200000, 1, true},
             },
             HalfOf);
}

TEST_F(StreamTest, AfterTheLastDataTheStreamPlaysOneMoreBufferAndStops) {
    ScriptedSpooler::Record record;
    record.more = {true, false};  // the second fill holds the last of the sound
    auto stream = MakeStream(record);
    ASSERT_TRUE(stream->CreateBuffer(44100, 2, 16, 2.0));
    stream->Play(false);
    RunSteps(*stream, record,
             {
                 {0, 2, true},       // the end of the sound lands in the second half
                 {200000, 1, true},  // silence behind it
                 {10000, 0, false},  // the second half, with the end of the sound, has been heard
             },
             HalfOf);
    EXPECT_FALSE(Status(*stream) & os::kAudioStatusPlaying);
}

TEST_F(StreamTest, AOneShotStreamEndsWhenItsBufferStopsButNotWhilePaused) {
    ScriptedSpooler::Record record;
    record.more = {false};
    auto stream = MakeStream(record, 1000, false, 0.5);
    ASSERT_TRUE(stream->CreateBuffer(44100, 2, 16, 2.0));
    stream->Play(true);
    EXPECT_TRUE(stream->IsOneShot());
    Hear(stream->GetBuffer(), 100000);
    EXPECT_TRUE(stream->Update(false));  // fills the second half with silence

    stream->Pause(true);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(stream->Update(false)) << "a paused one-shot has not finished";
    stream->Pause(false);
    EXPECT_TRUE(Status(*stream) & os::kAudioStatusPlaying);

    Hear(stream->GetBuffer(), 352800);  // runs off its end and stops
    EXPECT_FALSE(Status(*stream) & os::kAudioStatusPlaying);
    // Paused and resumed before the poll step has seen it end, by the program or by the
    // system, it stays finished instead of playing once more.
    stream->Pause(true);
    stream->Pause(false);
    mManager.SetEnabled(false);
    mManager.SetEnabled(true);
    EXPECT_FALSE(Status(*stream) & os::kAudioStatusPlaying);
    EXPECT_FALSE(stream->IsPaused());
    EXPECT_FALSE(stream->Update(false));
}

TEST_F(StreamTest, VolumeBecomesHundredthsOfADecibel) {
    ScriptedSpooler::Record record;
    auto stream = MakeStream(record);
    ASSERT_TRUE(stream->CreateBuffer(22050, 1, 16, 2.0));
    const std::pair<float, int32_t> cases[] = {
        {0.0f, -10000}, {0.5f, -2500}, {1.0f, 0}, {-0.3f, -10000}, {1.7f, 0}, {0.001f, -4995}, {0.9f, -500},
    };
    for (auto [volume, hundredths] : cases) {
        stream->SetVolume(volume);
        EXPECT_EQ(Volume(*stream), hundredths) << volume;
    }
}

TEST_F(StreamTest, TheManagerNudgesEveryVolumeSoTheDeviceSeesAChange) {
    ScriptedSpooler::Record a, b, c;
    auto effects = MakeStream(a, 1000);
    auto music = MakeStream(b, 1001);
    auto buttons = MakeStream(c, 0);
    for (auto* s : {effects.get(), music.get(), buttons.get()}) ASSERT_TRUE(s->CreateBuffer(22050, 1, 16, 2.0));
    EXPECT_FLOAT_EQ(mManager.GetGroupVolume(1001), 1.0f) << "a group never set follows the master";

    mManager.SetMasterVolume(0.5f);
    mManager.SetGroupVolume(1000, 0.8f);
    mManager.SetGroupVolume(1001, 0.1f);
    struct Case {
        RecordingStream* stream;
        std::vector<float> volumes;  // the last two calls
        int32_t hundredths;
    };
    const Case cases[] = {
        {effects.get(), {0.45f, 0.4f}, -3000},
        {music.get(), {0.1f, 0.05f}, -4750},
        {buttons.get(), {0.45f, 0.5f}, -2500},  // exactly 0.5 is nudged down first
    };
    for (const Case& x : cases) {
        SCOPED_TRACE(x.stream->GetGroup());
        ASSERT_GE(x.stream->volumes.size(), 2u);
        std::vector<float> last(x.stream->volumes.end() - 2, x.stream->volumes.end());
        EXPECT_NEAR(last[0], x.volumes[0], 1e-6);
        EXPECT_NEAR(last[1], x.volumes[1], 1e-6);
        EXPECT_EQ(Volume(*x.stream), x.hundredths);
    }
    EXPECT_FLOAT_EQ(mManager.GetGroupVolume(1000), 0.4f);
    EXPECT_FLOAT_EQ(mManager.GetGroupVolume(77), 0.5f);
}

TEST_F(StreamTest, TheHostsMuteAndThePlayersVolumeNeverUndoEachOther) {
    ScriptedSpooler::Record record;
    auto music = MakeStream(record, 1001);
    ASSERT_TRUE(music->CreateBuffer(22050, 1, 16, 2.0));
    mManager.SetGroupVolume(1001, 0.5f);
    // Each step in turn; what the stream plays at and what the player's setting reads after it.
    const struct {
        const char* step;
        float master;  // < 0: unchanged
        float host;    // < 0: unchanged
        float heard;
        float playerSetting;
    } steps[] = {
        {"player at 0.8", 0.8f, -1, 0.4f, 0.8f},
        {"host mutes", -1, 0.0f, 0.0f, 0.8f},
        {"player mutes meanwhile", 0.0f, -1, 0.0f, 0.0f},
        {"host unmutes: the player's mute stays", -1, 1.0f, 0.0f, 0.0f},
        {"host mutes again", -1, 0.0f, 0.0f, 0.0f},
        {"player unmutes: the host's mute stays", 0.6f, -1, 0.0f, 0.6f},
        {"host unmutes", -1, 1.0f, 0.3f, 0.6f},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        if (s.master >= 0) mManager.SetMasterVolume(s.master);
        if (s.host >= 0) mManager.SetHostVolumeFactor(s.host);
        EXPECT_FLOAT_EQ(mManager.GetGroupVolume(1001), s.heard);
        ASSERT_FALSE(music->volumes.empty());
        EXPECT_NEAR(music->volumes.back(), s.heard, 1e-6);
        EXPECT_FLOAT_EQ(mManager.GetMasterVolume(), s.playerSetting);
    }
}

TEST_F(StreamTest, ALostBufferIsRestoredBeforeTheVolumeIsSetAndPlaysOn) {
    ScriptedSpooler::Record record;
    auto stream = MakeStream(record);
    ASSERT_TRUE(stream->CreateBuffer(22050, 1, 16, 2.0));
    stream->Play(false);
    ASSERT_EQ(os::TAudioTestControl::LoseAllBuffers(*mManager.GetDevice()), os::kAudioOk);
    ASSERT_EQ(Status(*stream), os::kAudioStatusBufferLost);
    stream->SetVolume(0.5f);
    EXPECT_EQ(Status(*stream), os::kAudioStatusPlaying | os::kAudioStatusLooping);
    EXPECT_EQ(Volume(*stream), -2500);
    size_t before = record.destinations.size();
    EXPECT_TRUE(stream->Update(false));
    EXPECT_EQ(record.destinations.size(), before + 1) << "the silent memory is written again";
}

TEST_F(StreamTest, SystemPauseResumesOnlyWhatItStopped) {
    ScriptedSpooler::Record a, b;
    auto running = MakeStream(a);
    auto paused = MakeStream(b);
    for (auto* s : {running.get(), paused.get()}) {
        ASSERT_TRUE(s->CreateBuffer(22050, 1, 16, 2.0));
        s->Play(false);
    }
    paused->Pause(true);

    mManager.SetEnabled(false);
    EXPECT_FALSE(Status(*running) & os::kAudioStatusPlaying);
    EXPECT_FALSE(Status(*paused) & os::kAudioStatusPlaying);
    EXPECT_FALSE(mManager.IsEnabled());

    // Started while the application is in the background: silent until it comes back.
    ScriptedSpooler::Record c;
    auto late = MakeStream(c);
    ASSERT_TRUE(late->CreateBuffer(22050, 1, 16, 2.0));
    late->Play(false);
    EXPECT_FALSE(Status(*late) & os::kAudioStatusPlaying);

    running->volumes.clear();
    mManager.SetEnabled(true);
    EXPECT_TRUE(Status(*running) & os::kAudioStatusPlaying);
    EXPECT_TRUE(Status(*late) & os::kAudioStatusPlaying);
    EXPECT_FALSE(Status(*paused) & os::kAudioStatusPlaying) << "the program's own pause holds";
    EXPECT_TRUE(paused->IsPaused());
    ASSERT_GE(running->volumes.size(), 2u) << "volumes are applied again";
    EXPECT_FLOAT_EQ(running->volumes.back(), 1.0f);
}

TEST_F(StreamTest, StopRemovesAtOnceOrLeavesTheStreamForTheMainThread) {
    ScriptedSpooler::Record a, b;
    std::weak_ptr<RecordingStream> removed = MakeStream(a);
    std::weak_ptr<RecordingStream> retired = MakeStream(b);
    ASSERT_EQ(mManager.GetStreamCount(), 2u);
    removed.lock()->Stop(false);
    EXPECT_TRUE(removed.expired());
    retired.lock()->Stop(true);
    EXPECT_FALSE(retired.expired());
    EXPECT_EQ(mManager.GetStreamCount(), 0u);
    EXPECT_EQ(mManager.GetRetiringCount(), 1u);
    mManager.ProcessFinished();
    EXPECT_TRUE(retired.expired());
}

}  // namespace
