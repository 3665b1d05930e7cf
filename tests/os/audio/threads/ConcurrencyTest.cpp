// Buffers controlled from one thread while another mixes them, as the engine's poll thread
// and main thread do with the real output's audio thread.
#include "AudioTestUtil.h"

#include "os/audio/AudioTestControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace os;

TEST(AudioConcurrency, ControlWhileMixing) {
    auto device = audiotest::OpenDevice(TAudioBackendKind::kManual);
    const TAudioFormat format = MakePcmFormat(2, 44100, 16);
    auto steady = audiotest::MakeBuffer(*device, format, 17640);
    ASSERT_EQ(steady->Play(kAudioPlayLooping), kAudioOk);
    // The test's mixer runs far faster than real time and would overtake any write cursor, so
    // samples are written only into a buffer while it is stopped; the real output's pace is
    // covered by the SDL device's test.
    auto spare = audiotest::MakeBuffer(*device, format, 4000);

    std::atomic<bool> stop{false};
    std::thread mixer([&] {
        std::vector<int16_t> out(256 * 2);
        while (!stop.load()) {
            EXPECT_EQ(TAudioTestControl::Render(*device, out.data(), 256), kAudioOk);
            // A real output mixes every few milliseconds; without a pause this loop would take
            // the lock back at once and starve the controlling thread.
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });

    for (int round = 0; round < 300; ++round) {
        // Buffers come and go while the mixer walks the list.
        auto shortLived = audiotest::MakeBuffer(*device, MakePcmFormat(1, 22050, 16), 882);
        ASSERT_EQ(shortLived->Play(round % 2 ? kAudioPlayLooping : 0), kAudioOk);

        void *p1, *p2;
        uint32_t n1, n2;
        ASSERT_EQ(spare->Stop(), kAudioOk);
        ASSERT_EQ(spare->Lock(round * 4 % 4000, 4000, &p1, &n1, &p2, &n2, 0), kAudioOk);
        std::fill_n(static_cast<uint8_t*>(p1), n1, static_cast<uint8_t>(round));
        if (p2) std::fill_n(static_cast<uint8_t*>(p2), n2, static_cast<uint8_t>(round));
        ASSERT_EQ(spare->Unlock(p1, n1, p2, n2), kAudioOk);
        ASSERT_EQ(spare->Play(kAudioPlayLooping), kAudioOk);
        ASSERT_EQ(steady->SetVolume(-(round * 30)), kAudioOk);
        uint32_t play = 0, write = 0;
        ASSERT_EQ(steady->GetCurrentPosition(&play, &write), kAudioOk);
        ASSERT_EQ((write + 17640 - play) % 17640, 2648u);
        if (round % 50 == 0) {
            ASSERT_EQ(steady->Stop(), kAudioOk);
            ASSERT_EQ(steady->Play(kAudioPlayLooping), kAudioOk);
        }
    }
    stop = true;
    mixer.join();
}

}  // namespace
