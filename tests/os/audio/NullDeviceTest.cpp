// The null device: play cursors follow the host clock, here a fake one.
#include "AudioTestUtil.h"

#include "os/system/Time.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

using namespace os;
using audiotest::Cursors;
using audiotest::TCursors;

// The time FakeNow reports. Tests set it outright and then advance it, so no real time has to pass
// and the expected cursors are exact numbers.
std::atomic<uint32_t> gFakeMs{0};
uint32_t FakeNow() { return gFakeMs.load(); }

// Installs the fake clock before a test's body runs and takes it out afterwards, so a device
// opened in the body finds it already in place.
class NullAudioDevice : public testing::Test {
protected:
    void SetUp() override { SetTimeSource(&FakeNow); }
    void TearDown() override { SetTimeSource(nullptr); }
};

// One action of a script that the test below replays in order. Only kWait reads ms; the other
// steps happen at the current fake time.
struct TStep {
    enum { kWait, kPlayOnce, kPlayLooping, kStop } op;
    uint32_t ms = 0;
};

// Replays each script on a fresh device and compares play cursor, write cursor and status. Cursors
// are byte offsets: 100 ms of 44100 Hz stereo is 4410 frames of 4 bytes, so 17640. While a buffer
// plays, the write cursor leads by 2648 bytes there and by 662 in 22050 Hz mono, taken round the
// ring: at 999 ms play is 44054 and write is 44054 + 662 - 44100 = 616.
TEST_F(NullAudioDevice, CursorsFollowTheClock) {
    constexpr uint32_t kPlaying = kAudioStatusPlaying;
    constexpr uint32_t kLooping = kAudioStatusPlaying | kAudioStatusLooping;
    const std::vector<TStep> twentyMs(20, {TStep::kWait, 1});
    // A millisecond at 22050 Hz is 22.05 frames. Dropping the fraction in each of 20 steps would
    // leave 440 frames or 880 bytes; the full 20 ms make 441 frames or 882 bytes.
    std::vector<TStep> tickByTick{{TStep::kPlayLooping}};
    tickByTick.insert(tickByTick.end(), twentyMs.begin(), twentyMs.end());
    struct Case {
        const char* what;
        uint16_t channels;
        uint32_t rate;
        uint32_t start;  // the clock when the device opens
        std::vector<TStep> steps;
        TCursors expected;  // one second of sound per buffer
    } cases[] = {
        {"100 ms of 44100 Hz stereo",
         2,
         44100,
         5000,
         {{TStep::kPlayLooping}, {TStep::kWait, 100}},
         {17640, 17640 + 2648, kLooping}},
        {"single milliseconds add up without loss", 1, 22050, 0, tickByTick, {882, 882 + 662, kLooping}},
        {"one step of the same length",
         1,
         22050,
         0,
         {{TStep::kPlayLooping}, {TStep::kWait, 20}},
         {882, 882 + 662, kLooping}},
        {"across the wrap of the 32-bit clock",
         2,
         44100,
         0xFFFFFFF0u,
         {{TStep::kPlayLooping}, {TStep::kWait, 10}, {TStep::kWait, 90}},
         {17640, 17640 + 2648, kLooping}},
        {"a looping buffer goes round",
         1,
         22050,
         0,
         {{TStep::kPlayLooping}, {TStep::kWait, 1500}},
         {22050, 22050 + 662, kLooping}},
        {"a one-shot buffer plays on",
         1,
         22050,
         0,
         {{TStep::kPlayOnce}, {TStep::kWait, 999}},
         {44100 - 46, 662 - 46, kPlaying}},
        {"a one-shot buffer ends", 1, 22050, 0, {{TStep::kPlayOnce}, {TStep::kWait, 1200}}, {0, 0, 0}},
        {"a stopped buffer stays", 1, 22050, 0, {{TStep::kWait, 500}}, {0, 0, 0}},
        {"time before Play does not count",
         1,
         22050,
         0,
         {{TStep::kWait, 300}, {TStep::kPlayLooping}, {TStep::kWait, 100}},
         {4410, 4410 + 662, kLooping}},
        {"stop keeps the position while the clock runs on",
         1,
         22050,
         0,
         {{TStep::kPlayLooping}, {TStep::kWait, 100}, {TStep::kStop}, {TStep::kWait, 300}},
         {4410, 4410, 0}},
        {"stop and play again",
         1,
         22050,
         0,
         {{TStep::kPlayLooping},
          {TStep::kWait, 100},
          {TStep::kStop},
          {TStep::kWait, 300},
          {TStep::kPlayLooping},
          {TStep::kWait, 100}},
         {8820, 8820 + 662, kLooping}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the device opens, since a case may begin just below the 32-bit limit:
        // 0xFFFFFFF0 plus 10 plus 90 wraps to 84, yet 100 ms must be counted.
        gFakeMs = c.start;
        auto device = audiotest::OpenDevice(TAudioBackendKind::kNull);
        const TAudioFormat format = MakePcmFormat(c.channels, c.rate, 16);
        auto buffer = audiotest::MakeBuffer(*device, format, format.bytesPerSecond);
        for (const TStep& step : c.steps) {
            switch (step.op) {
                case TStep::kWait:
                    gFakeMs += step.ms;
                    Cursors(*buffer);  // every look at the cursors brings them up to date
                    break;
                case TStep::kPlayOnce: ASSERT_EQ(buffer->Play(0), kAudioOk); break;
                case TStep::kPlayLooping: ASSERT_EQ(buffer->Play(kAudioPlayLooping), kAudioOk); break;
                case TStep::kStop: ASSERT_EQ(buffer->Stop(), kAudioOk); break;
            }
        }
        EXPECT_EQ(Cursors(*buffer), c.expected);
    }
}

// Each buffer counts from its own start: at the end the first has played 300 ms, 13230 bytes, and
// the second 100 ms, 4410 bytes. Crediting the second with the time before its Play would put it
// too far ahead.
TEST_F(NullAudioDevice, BuffersStartedAtDifferentTimesKeepTheirOwnPositions) {
    gFakeMs = 1000;
    auto device = audiotest::OpenDevice(TAudioBackendKind::kNull);
    const TAudioFormat format = MakePcmFormat(1, 22050, 16);
    auto first = audiotest::MakeBuffer(*device, format, 44100);
    auto second = audiotest::MakeBuffer(*device, format, 44100);
    ASSERT_EQ(first->Play(kAudioPlayLooping), kAudioOk);
    gFakeMs += 200;  // nobody looks in between
    ASSERT_EQ(second->Play(kAudioPlayLooping), kAudioOk);
    gFakeMs += 100;
    uint32_t play = 0;
    ASSERT_EQ(first->GetCurrentPosition(&play, nullptr), kAudioOk);
    EXPECT_EQ(play, 13230u);
    ASSERT_EQ(second->GetCurrentPosition(&play, nullptr), kAudioOk);
    EXPECT_EQ(play, 4410u);
}

}  // namespace
