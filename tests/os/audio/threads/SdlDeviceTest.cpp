// The real output through SDL audio (the dummy driver in tests): its audio thread mixes the
// buffers and moves their cursors while the test thread writes and controls them.
#include "AudioTestUtil.h"

#include "os/audio/AudioTestControl.h"
#include "os/system/Time.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace os;

// Tests never need a sound card: SDL's dummy output unless the caller chose another one.
class SdlDummyAudio : public testing::Environment {
public:
    void SetUp() override { setenv("SDL_AUDIODRIVER", "dummy", 0); }
};
const auto* const gSdlDummyAudio = testing::AddGlobalTestEnvironment(new SdlDummyAudio);

// Polls until `done` holds; the audio thread runs on its own schedule. The limit only keeps a
// broken output from hanging the suite.
template <class F>
bool WaitFor(F done) {
    for (int i = 0; i < 1000; ++i) {
        if (done()) return true;
        SleepMs(5);
    }
    return done();
}

std::vector<int16_t> Tone(uint32_t frames, uint16_t channels) {
    std::vector<int16_t> samples;
    for (uint32_t i = 0; i < frames; ++i)
        for (uint16_t c = 0; c < channels; ++c) samples.push_back(static_cast<int16_t>(8000 * std::sin(i * 0.0627)));
    return samples;
}

TEST(AudioSdlDevice, PlaysLoopsStopsAndCloses) {
    std::unique_ptr<TAudioDevice> device;
    ASSERT_EQ(TAudioDevice::Create(TAudioBackendKind::kSdl, device), kAudioOk);
    EXPECT_EQ(device->GetKind(), TAudioBackendKind::kSdl);
    TAudioBufferDesc primaryDesc;
    primaryDesc.flags = kAudioBufferPrimary;
    std::unique_ptr<TAudioBuffer> primary;
    ASSERT_EQ(device->CreateBuffer(primaryDesc, primary), kAudioOk);
    ASSERT_EQ(primary->SetFormat(MakePcmFormat(2, 44100, 16)), kAudioOk);

    const TAudioFormat format = MakePcmFormat(2, 44100, 16);
    constexpr uint32_t kSize = 44100;  // a quarter of a second
    auto buffer = audiotest::MakeBuffer(*device, format, kSize, kAudioBufferCtrlVolume | kAudioBufferGlobalFocus);
    audiotest::WriteSamples(*buffer, Tone(kSize / 4, 2));
    ASSERT_EQ(buffer->SetVolume(-600), kAudioOk);
    ASSERT_EQ(buffer->Play(kAudioPlayLooping), kAudioOk);

    uint32_t play = 0, write = 0, status = 0;
    ASSERT_TRUE(WaitFor([&] {
        EXPECT_EQ(buffer->GetCurrentPosition(&play, &write), kAudioOk);
        return play != 0;
    }));
    EXPECT_EQ(play % 4, 0u);
    EXPECT_EQ((write + kSize - play) % kSize, 2648u);
    ASSERT_EQ(buffer->GetStatus(&status), kAudioOk);
    EXPECT_EQ(status, kAudioStatusPlaying | kAudioStatusLooping);

    // Refill the quarter behind the one at the write cursor while the audio thread plays, as a
    // stream refills the half that is not playing.
    for (int round = 0; round < 20; ++round) {
        void *p1, *p2;
        uint32_t n1, n2;
        ASSERT_EQ(buffer->GetCurrentPosition(nullptr, &write), kAudioOk);
        ASSERT_EQ(buffer->Lock((write + kSize / 4) % kSize, kSize / 4, &p1, &n1, &p2, &n2, 0), kAudioOk);
        std::fill_n(static_cast<uint8_t*>(p1), n1, uint8_t{0});
        if (p2) std::fill_n(static_cast<uint8_t*>(p2), n2, uint8_t{0});
        ASSERT_EQ(buffer->Unlock(p1, n1, p2, n2), kAudioOk);
        SleepMs(2);
    }

    // Looping, it goes round the ring and keeps playing.
    uint32_t last = play;
    bool wrapped = false;
    ASSERT_TRUE(WaitFor([&] {
        EXPECT_EQ(buffer->GetCurrentPosition(&play, nullptr), kAudioOk);
        wrapped = wrapped || play < last;
        last = play;
        return wrapped;
    }));
    ASSERT_EQ(buffer->Stop(), kAudioOk);
    ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), kAudioOk);
    EXPECT_EQ(play, write);
    SleepMs(20);
    uint32_t later = 0;
    ASSERT_EQ(buffer->GetCurrentPosition(&later, nullptr), kAudioOk);
    EXPECT_EQ(later, play);  // stopped means stopped
    ASSERT_EQ(buffer->GetStatus(&status), kAudioOk);
    EXPECT_EQ(status, 0u);

    // A short one-shot plays out and stops by itself.
    auto shot = audiotest::MakeBuffer(*device, MakePcmFormat(1, 22050, 16), 882);
    audiotest::WriteSamples(*shot, Tone(441, 1));
    ASSERT_EQ(shot->Play(0), kAudioOk);
    EXPECT_TRUE(WaitFor([&] {
        EXPECT_EQ(shot->GetStatus(&status), kAudioOk);
        return status == 0;
    }));
    EXPECT_EQ(TAudioTestControl::LoseAllBuffers(*device), kAudioErrInvalidCall);

    // Release the device while a buffer still plays: the buffer stays safe to use.
    ASSERT_EQ(buffer->Play(kAudioPlayLooping), kAudioOk);
    device.reset();
    EXPECT_EQ(buffer->GetCurrentPosition(&play, &write), kAudioOk);
    EXPECT_EQ(buffer->Stop(), kAudioOk);
}

TEST(AudioSdlDevice, ChangesOutputFormatWhilePlaying) {
    std::unique_ptr<TAudioDevice> device;
    ASSERT_EQ(TAudioDevice::Create(TAudioBackendKind::kSdl, device), kAudioOk);
    auto buffer = audiotest::MakeBuffer(*device, MakePcmFormat(1, 22050, 16), 4410);
    audiotest::WriteSamples(*buffer, Tone(2205, 1));
    ASSERT_EQ(buffer->Play(kAudioPlayLooping), kAudioOk);
    TAudioBufferDesc primaryDesc;
    primaryDesc.flags = kAudioBufferPrimary;
    std::unique_ptr<TAudioBuffer> primary;
    ASSERT_EQ(device->CreateBuffer(primaryDesc, primary), kAudioOk);
    for (TAudioFormat output : {MakePcmFormat(1, 22050, 16), MakePcmFormat(2, 48000, 16)}) {
        SCOPED_TRACE(output.samplesPerSecond);
        ASSERT_EQ(primary->SetFormat(output), kAudioOk);
        uint32_t start = 0, play = 0;
        ASSERT_EQ(buffer->GetCurrentPosition(&start, nullptr), kAudioOk);
        EXPECT_TRUE(WaitFor([&] {
            EXPECT_EQ(buffer->GetCurrentPosition(&play, nullptr), kAudioOk);
            return play != start;
        }));
    }
    TAudioFormat got;
    ASSERT_EQ(primary->GetFormat(&got), kAudioOk);
    EXPECT_EQ(got.samplesPerSecond, 48000u);
    EXPECT_EQ(got.channels, 2);
}

TEST(AudioSdlDevice, OpensAgainAfterClosing) {
    std::unique_ptr<TAudioDevice> first, second;
    ASSERT_EQ(TAudioDevice::Create(TAudioBackendKind::kSdl, first), kAudioOk);
    // Some outputs take a single client: a second device then fails cleanly.
    TAudioResult both = TAudioDevice::Create(TAudioBackendKind::kSdl, second);
    EXPECT_TRUE(both == kAudioOk || both == kAudioErrNoDriver) << AudioResultName(both);
    EXPECT_EQ(second != nullptr, both == kAudioOk);
    second.reset();
    first.reset();
    ASSERT_EQ(TAudioDevice::Create(TAudioBackendKind::kSdl, first), kAudioOk);
    auto buffer = audiotest::MakeBuffer(*first, MakePcmFormat(2, 44100, 16), 4000);
    ASSERT_EQ(buffer->Play(kAudioPlayLooping), kAudioOk);
    uint32_t play = 0;
    EXPECT_TRUE(WaitFor([&] {
        EXPECT_EQ(buffer->GetCurrentPosition(&play, nullptr), kAudioOk);
        return play != 0;
    }));
}

// SDL's own choice of output, as the program makes it: whether a sound card is there or not,
// nothing reaches the terminal, and a failure says why.
TEST(AudioSdlDevice, TheProgramsChoiceOfOutputKeepsTheTerminalQuiet) {
    const char* given = std::getenv("SDL_AUDIODRIVER");
    const std::string driver = given ? given : "";
    unsetenv("SDL_AUDIODRIVER");
    std::FILE* capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(fileno(capture), 2);
    std::unique_ptr<TAudioDevice> device;
    const TAudioResult result = TAudioDevice::Create(TAudioBackendKind::kSdl, device);
    device.reset();
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    if (!driver.empty()) setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    std::string printed(4096, '\0');
    std::rewind(capture);
    printed.resize(std::fread(printed.data(), 1, printed.size(), capture));
    std::fclose(capture);
    EXPECT_EQ(printed, "");
    if (result != kAudioOk) {
        EXPECT_NE(TAudioDevice::OutputError(), "");
    }
}

}  // namespace
