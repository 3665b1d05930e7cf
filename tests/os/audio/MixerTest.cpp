// The software mixer, driven through the manual device's Render: what the real output's
// audio thread hears for known buffer contents.
#include "AudioTestUtil.h"

#include "os/audio/AudioTestControl.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace os;

// Counts samples, not frames: 20 samples are 10 stereo frames.
std::vector<int16_t> Constant(size_t samples, int16_t value) { return std::vector<int16_t>(samples, value); }

// The channel count must match the device's output format, as it sets the size of the memory
// Render fills. The prefilled pattern is not zero, so a frame Render leaves unwritten cannot pass
// for silence.
std::vector<int16_t> Render(TAudioDevice& device, uint32_t frames, uint32_t channels) {
    std::vector<int16_t> out(size_t{frames} * channels, 0x5555);
    EXPECT_EQ(TAudioTestControl::Render(device, out.data(), frames), kAudioOk);
    return out;
}

// Sets the device's output format through a short-lived primary buffer. It is released on return,
// so the tests that follow rely on the device keeping the format after the primary buffer is gone.
void SetOutput(TAudioDevice& device, uint16_t channels, uint32_t rate) {
    TAudioBufferDesc desc;
    desc.flags = kAudioBufferPrimary;
    std::unique_ptr<TAudioBuffer> primary;
    ASSERT_EQ(device.CreateBuffer(desc, primary), kAudioOk);
    ASSERT_EQ(primary->SetFormat(MakePcmFormat(channels, rate, 16)), kAudioOk);
}

// Buffers and output share one format, so neither resampling nor channel matching takes part. The
// three loud voices show why the sum must be clamped last: 30000 + 30000 - 30000 is 30000, but
// clamping after the second voice would give 32767 - 30000 = 2767. At -600 the result is 10000 *
// 0.501187 = 5011.87, which must round to 5012; cutting off the fraction would give 5011.
TEST(AudioMixer, SumsClampsAndScales) {
    struct Voice {
        int16_t left, right;
        int32_t volume;
    };
    struct Case {
        const char* what;
        std::vector<Voice> voices;
        int16_t left, right;
    } cases[] = {
        {"nothing playing is silence", {}, 0, 0},
        {"one buffer as it is", {{1000, -2000, 0}}, 1000, -2000},
        {"two buffers add up", {{1000, -2000, 0}, {300, 500, 0}}, 1300, -1500},
        {"a loud sum is clamped", {{20000, -20000, 0}, {20000, -20000, 0}}, 32767, -32768},
        {"clamping happens after summing", {{30000, -30000, 0}, {30000, -30000, 0}, {-30000, 30000, 0}}, 30000, -30000},
        {"-6 dB is about half", {{10000, -10000, -600}}, 5012, -5012},
        {"-20 dB is a tenth", {{10000, -10000, -2000}}, 1000, -1000},
        {"silent volume mutes", {{10000, -10000, kAudioVolumeSilent}, {7, 8, 0}}, 7, 8},
    };
    const TAudioFormat format = MakePcmFormat(2, 44100, 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new device for each case, so no voice of an earlier case is still in the mix.
        auto device = audiotest::OpenDevice(TAudioBackendKind::kManual);
        std::vector<std::unique_ptr<TAudioBuffer>> buffers;
        for (const Voice& v : c.voices) {
            buffers.push_back(audiotest::MakeBuffer(*device, format, 400));
            std::vector<int16_t> samples;
            // 100 frames of 4 bytes fill the 400-byte ring exactly, as WriteSamples requires.
            for (int i = 0; i < 100; ++i) samples.insert(samples.end(), {v.left, v.right});
            audiotest::WriteSamples(*buffers.back(), samples);
            ASSERT_EQ(buffers.back()->SetVolume(v.volume), kAudioOk);
            ASSERT_EQ(buffers.back()->Play(kAudioPlayLooping), kAudioOk);
        }
        std::vector<int16_t> expected;
        // 300 frames are three rounds of the ring, so the check also crosses the loop point.
        for (int i = 0; i < 300; ++i) expected.insert(expected.end(), {c.left, c.right});
        EXPECT_EQ(Render(*device, 300, 2), expected);
    }
}

// Both rates are 44100 Hz, so only the channel counts differ. Stereo to mono must halve the sum,
// (1000 + 3000) / 2 = 2000; a plain sum would double the level of sound that is equal on both
// sides.
TEST(AudioMixer, MatchesChannelsToTheOutput) {
    struct Case {
        const char* what;
        uint16_t bufferChannels, outputChannels;
        std::vector<int16_t> frame;
        std::vector<int16_t> out;
    } cases[] = {
        {"mono goes to both sides", 1, 2, {1234}, {1234, 1234}},
        {"stereo to mono is the average", 2, 1, {1000, 3000}, {2000}},
        {"mono to mono", 1, 1, {-77}, {-77}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto device = audiotest::OpenDevice(TAudioBackendKind::kManual);
        SetOutput(*device, c.outputChannels, 44100);
        // 20 frames at 2 bytes per channel, hence 40 bytes times the channel count. The 50 frames
        // rendered below go round the ring two and a half times.
        auto buffer = audiotest::MakeBuffer(*device, MakePcmFormat(c.bufferChannels, 44100, 16), 40 * c.bufferChannels);
        std::vector<int16_t> samples;
        for (int i = 0; i < 20; ++i) samples.insert(samples.end(), c.frame.begin(), c.frame.end());
        audiotest::WriteSamples(*buffer, samples);
        ASSERT_EQ(buffer->Play(kAudioPlayLooping), kAudioOk);
        std::vector<int16_t> expected;
        for (int i = 0; i < 50; ++i) expected.insert(expected.end(), c.out.begin(), c.out.end());
        EXPECT_EQ(Render(*device, 50, c.outputChannels), expected);
    }
}

// The output runs at twice the buffer's rate, so each output sample moves the read position by
// half an input sample. A constant must come out unchanged, loop point included; the ramp then
// shows the exact values in between.
TEST(AudioMixer, ResamplesByLinearInterpolation) {
    auto device = audiotest::OpenDevice(TAudioBackendKind::kManual);
    SetOutput(*device, 1, 44100);
    const TAudioFormat format = MakePcmFormat(1, 22050, 16);

    auto constant = audiotest::MakeBuffer(*device, format, 200);
    audiotest::WriteSamples(*constant, Constant(100, 1234));
    ASSERT_EQ(constant->Play(kAudioPlayLooping), kAudioOk);
    EXPECT_EQ(Render(*device, 500, 1), Constant(500, 1234));  // round the ring two and a half times
    // Stopped, or its 1234 would be added to every sample of the ramp below.
    ASSERT_EQ(constant->Stop(), kAudioOk);

    // A ramp of 100 per input sample: every second output sample lies halfway in between, and
    // after the last sample a looping buffer heads back to its first.
    auto ramp = audiotest::MakeBuffer(*device, format, 200);
    std::vector<int16_t> up(100);
    for (int i = 0; i < 100; ++i) up[i] = static_cast<int16_t>(100 * i);
    audiotest::WriteSamples(*ramp, up);
    ASSERT_EQ(ramp->Play(kAudioPlayLooping), kAudioOk);
    std::vector<int16_t> out = Render(*device, 202, 1);
    // Output sample j lies at input position j / 2, where the ramp is worth 100 * j / 2 = 50 * j.
    // For j = 3 that is halfway between 100 and 200, so 150.
    for (int j = 0; j < 198; ++j) {
        ASSERT_EQ(out[j], 50 * j) << "output sample " << j;
    }
    // Output 198 is exactly the last input sample, 99. Output 199 lies between 9900 and the first
    // sample, 0, and output 200 starts the second round.
    EXPECT_EQ(out[198], 9900);
    EXPECT_EQ(out[199], 4950);  // halfway from the last sample back to the first
    EXPECT_EQ(out[200], 0);
    EXPECT_EQ(out[201], 50);
}

// Here the buffer runs at twice the output rate, so the read position moves two input samples at a
// time and output j is worth 10 * 2 * j. The 100 samples last for 50 outputs; the buffer plays
// once, so the remaining 10 must be silence and not a second round.
TEST(AudioMixer, DownsamplesByPickingEveryOtherSampleOfARamp) {
    auto device = audiotest::OpenDevice(TAudioBackendKind::kManual);
    SetOutput(*device, 1, 22050);
    auto ramp = audiotest::MakeBuffer(*device, MakePcmFormat(1, 44100, 16), 200);
    std::vector<int16_t> up(100);
    for (int i = 0; i < 100; ++i) up[i] = static_cast<int16_t>(10 * i);
    audiotest::WriteSamples(*ramp, up);
    ASSERT_EQ(ramp->Play(0), kAudioOk);
    std::vector<int16_t> expected(60, 0);
    for (int j = 0; j < 50; ++j) expected[j] = static_cast<int16_t>(20 * j);
    EXPECT_EQ(Render(*device, 60, 1), expected);
}

// The cursor is reported in whole frames while the mixer keeps the fraction. After the first
// render the position is 220.5 frames, reported as 220 * 2 = 440 bytes. After the second it is 441
// frames, or 882 bytes. If the half frame were dropped each time, it would read 880.
TEST(AudioMixer, MovesTheCursorsByWhatWasHeard) {
    auto device = audiotest::OpenDevice(TAudioBackendKind::kManual);
    auto buffer = audiotest::MakeBuffer(*device, MakePcmFormat(1, 22050, 16), 44100);
    ASSERT_EQ(buffer->Play(kAudioPlayLooping), kAudioOk);
    Render(*device, 441, 2);  // 10 ms at 44100 Hz: 220.5 frames of the buffer
    uint32_t play = 0, write = 0;
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), kAudioOk);
    EXPECT_EQ(play, 440u);
    Render(*device, 441, 2);
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), kAudioOk);
    EXPECT_EQ(play, 882u);  // the half frames add up
    EXPECT_EQ(write, 882u + 662);
}

// The ring holds 10 stereo frames and 20 are rendered, so the end falls inside a single call: the
// rest of the output must be silence, with neither a repeat nor leftover data.
TEST(AudioMixer, OneShotEndsWithSilenceAndStops) {
    auto device = audiotest::OpenDevice(TAudioBackendKind::kManual);
    auto shot = audiotest::MakeBuffer(*device, MakePcmFormat(2, 44100, 16), 40);
    audiotest::WriteSamples(*shot, Constant(20, 700));
    ASSERT_EQ(shot->Play(0), kAudioOk);
    std::vector<int16_t> expected = Constant(20, 700);
    expected.resize(40, 0);
    EXPECT_EQ(Render(*device, 20, 2), expected);
    // Starting from 1 shows that the calls wrote the zeros. Reaching the end inside Render has the
    // same effect as with Advance: stopped, with both cursors back at the start.
    uint32_t status = 1, play = 1, write = 1;
    ASSERT_EQ(shot->GetStatus(&status), kAudioOk);
    ASSERT_EQ(shot->GetCurrentPosition(&play, &write), kAudioOk);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u);
}

// The buffer holds 1000 in every sample, so any leak into the mix would show. It is first rendered
// before it was ever played. Then it is set to loop and lost without a render in between, so only
// the loss can explain the silence.
TEST(AudioMixer, SkipsStoppedAndLostBuffers) {
    auto device = audiotest::OpenDevice(TAudioBackendKind::kManual);
    const TAudioFormat format = MakePcmFormat(2, 44100, 16);
    auto stopped = audiotest::MakeBuffer(*device, format, 40);
    audiotest::WriteSamples(*stopped, Constant(20, 1000));
    EXPECT_EQ(Render(*device, 10, 2), Constant(20, 0));
    ASSERT_EQ(stopped->Play(kAudioPlayLooping), kAudioOk);
    ASSERT_EQ(TAudioTestControl::LoseAllBuffers(*device), kAudioOk);
    EXPECT_EQ(Render(*device, 10, 2), Constant(20, 0));
}

// On the null device both test controls answer kAudioErrInvalidCall, although the device and its
// buffers can be created as usual. The manual device accepts the call itself, so a null output
// there is reported as a bad parameter instead.
TEST(AudioMixer, RenderIsForTheManualDeviceOnly) {
    auto device = audiotest::OpenDevice(TAudioBackendKind::kNull);
    int16_t out[4];
    EXPECT_EQ(TAudioTestControl::Render(*device, out, 2), kAudioErrInvalidCall);
    auto buffer = audiotest::MakeBuffer(*device, MakePcmFormat(2, 44100, 16), 40);
    EXPECT_EQ(TAudioTestControl::Advance(*buffer, 4), kAudioErrInvalidCall);
    auto manual = audiotest::OpenDevice(TAudioBackendKind::kManual);
    EXPECT_EQ(TAudioTestControl::Render(*manual, nullptr, 2), kAudioErrInvalidParam);
}

}  // namespace
