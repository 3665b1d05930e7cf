// Play and write cursors of secondary buffers on the manual device, where only the test moves
// them.
#include "AudioTestUtil.h"

#include "os/audio/AudioTestControl.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace os;
using audiotest::Cursors;
using audiotest::TCursors;

// 0.1 s of 22050 Hz mono: 2205 frames of 2 bytes. 15 ms is 330.75 frames, so the write
// cursor leads by 331 frames.
constexpr uint32_t kSize = 4410;
// 331 frames of 2 bytes. This is below half of kSize, 2205 bytes, so the limit that shortens the
// gap in small rings does not apply here.
constexpr uint32_t kGap = 662;
constexpr uint32_t kLoopingPlaying = kAudioStatusPlaying | kAudioStatusLooping;

// One action on the buffer. The byte count matters to kAdvance, where it is a distance, and to
// kSetPosition, where it is an offset from the start of the ring; the other operations ignore it.
struct TStep {
    enum { kPlayOnce, kPlayLooping, kStop, kAdvance, kSetPosition } op;
    uint32_t bytes = 0;
};

// Each case runs its steps on a new buffer and compares play cursor, write cursor and status at
// once. While playing, the write cursor is the play cursor plus kGap, wrapped at kSize: at 4000 it
// is 4000 + 662 - 4410 = 252. A one-shot buffer wraps its write cursor too, so at 4408 it is 660.
// Its play cursor does not wrap: moved to 4000 and then by 1000 more, it passes 4410 and returns
// to 0, where a looping one would stand at 590.
TEST(AudioCursors, FollowTheRules) {
    struct Case {
        const char* what;
        std::vector<TStep> steps;
        TCursors expected;
    } cases[] = {
        {"a new buffer is stopped at 0", {}, {0, 0, 0}},
        {"playing puts the write cursor ahead", {{TStep::kPlayLooping}}, {0, kGap, kLoopingPlaying}},
        {"the gap moves with the play cursor",
         {{TStep::kPlayLooping}, {TStep::kAdvance, 1000}},
         {1000, 1000 + kGap, kLoopingPlaying}},
        {"stopping makes the cursors equal and keeps the position",
         {{TStep::kPlayLooping}, {TStep::kAdvance, 1000}, {TStep::kStop}},
         {1000, 1000, 0}},
        {"playing after a stop continues from there",
         {{TStep::kPlayLooping}, {TStep::kAdvance, 1000}, {TStep::kStop}, {TStep::kPlayOnce}, {TStep::kAdvance, 100}},
         {1100, 1100 + kGap, kAudioStatusPlaying}},
        {"the write cursor wraps before the play cursor",
         {{TStep::kPlayLooping}, {TStep::kAdvance, 4000}},
         {4000, 4000 + kGap - kSize, kLoopingPlaying}},
        {"a looping buffer wraps at its end",
         {{TStep::kPlayLooping}, {TStep::kAdvance, kSize + 20}},
         {20, 20 + kGap, kLoopingPlaying}},
        {"many rounds at once",
         {{TStep::kPlayLooping}, {TStep::kAdvance, 3 * kSize + 2}},
         {2, 2 + kGap, kLoopingPlaying}},
        {"a one-shot buffer plays up to its last block",
         {{TStep::kPlayOnce}, {TStep::kAdvance, kSize - 2}},
         {kSize - 2, kGap - 2, kAudioStatusPlaying}},
        {"a one-shot buffer stops at its end and goes back to the start",
         {{TStep::kPlayOnce}, {TStep::kAdvance, kSize}},
         {0, 0, 0}},
        {"a one-shot buffer moved past its end stops too",
         {{TStep::kPlayOnce}, {TStep::kAdvance, 4000}, {TStep::kAdvance, 1000}},
         {0, 0, 0}},
        {"play on a playing buffer changes nothing",
         {{TStep::kPlayLooping}, {TStep::kAdvance, 500}, {TStep::kPlayOnce}},
         {500, 500 + kGap, kLoopingPlaying}},
        {"a stopped buffer does not move", {{TStep::kAdvance, 1000}}, {0, 0, 0}},
        {"a position is rounded down to a whole block", {{TStep::kSetPosition, 1001}}, {1000, 1000, 0}},
        {"a position may be set while playing",
         {{TStep::kPlayLooping}, {TStep::kAdvance, 100}, {TStep::kSetPosition, 3000}},
         {3000, 3000 + kGap, kLoopingPlaying}},
        {"a one-shot buffer that ended plays again from the start",
         {{TStep::kPlayOnce}, {TStep::kAdvance, kSize}, {TStep::kPlayOnce}, {TStep::kAdvance, 10}},
         {10, 10 + kGap, kAudioStatusPlaying}},
    };
    auto device = audiotest::OpenDevice(TAudioBackendKind::kManual);
    const TAudioFormat format = MakePcmFormat(1, 22050, 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new buffer for each case, so position and play state do not carry over.
        auto buffer = audiotest::MakeBuffer(*device, format, kSize);
        for (const TStep& step : c.steps) {
            // A failing step ends the whole test, since the cursors after it would mean nothing.
            switch (step.op) {
                case TStep::kPlayOnce: ASSERT_EQ(buffer->Play(0), kAudioOk); break;
                case TStep::kPlayLooping: ASSERT_EQ(buffer->Play(kAudioPlayLooping), kAudioOk); break;
                case TStep::kStop: ASSERT_EQ(buffer->Stop(), kAudioOk); break;
                case TStep::kAdvance: ASSERT_EQ(TAudioTestControl::Advance(*buffer, step.bytes), kAudioOk); break;
                case TStep::kSetPosition: ASSERT_EQ(buffer->SetCurrentPosition(step.bytes), kAudioOk); break;
            }
        }
        EXPECT_EQ(Cursors(*buffer), c.expected);
    }
}

// The gap is counted in frames of the buffer's own rate, rounded up, and then turned into bytes:
// 48000 Hz gives 720 frames, or 2880 bytes in stereo. Small rings cap it at half their size,
// rounded down to a block: 1000 bytes would need 2648 for the full gap and get 500, while half of
// 12 bytes is 6 and becomes 4.
TEST(AudioCursors, GapIsFifteenMillisecondsInWholeBlocks) {
    struct Case {
        uint16_t channels;
        uint32_t rate;
        uint32_t bytes;
        uint32_t gap;
    } cases[] = {
        {2, 44100, 352800, 662 * 4},  // 661.5 frames rounded up
        {1, 22050, 88200, 331 * 2},
        {2, 48000, 192000, 720 * 4},
        {1, 8000, 16000, 120 * 2},
        {2, 44100, 1000, 500},  // never more than half the ring
        {2, 44100, 12, 4},      // half of 3 blocks, rounded down to a block
        {2, 44100, 4, 0},       // a single block has no room for a gap
    };
    auto device = audiotest::OpenDevice(TAudioBackendKind::kManual);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " x " << c.rate << " Hz, " << c.bytes << " bytes");
        auto buffer = audiotest::MakeBuffer(*device, MakePcmFormat(c.channels, c.rate, 16), c.bytes);
        // The gap exists only while the buffer plays; when it is stopped both cursors are equal.
        // Nothing has moved the manual device yet, so the play cursor is still 0 and the write
        // cursor is the gap itself.
        ASSERT_EQ(buffer->Play(kAudioPlayLooping), kAudioOk);
        EXPECT_EQ(Cursors(*buffer), (TCursors{0, c.gap, kLoopingPlaying}));
    }
}

TEST(AudioCursors, RefusesBadArguments) {
    auto device = audiotest::OpenDevice(TAudioBackendKind::kManual);
    auto buffer = audiotest::MakeBuffer(*device, MakePcmFormat(2, 44100, 16), 400);
    uint32_t status = 0;
    // A position equal to the size is refused, not wrapped to 0.
    EXPECT_EQ(buffer->SetCurrentPosition(400), kAudioErrInvalidParam);
    EXPECT_EQ(buffer->SetCurrentPosition(~0u), kAudioErrInvalidParam);
    EXPECT_EQ(buffer->Play(0x80), kAudioErrInvalidParam);
    EXPECT_EQ(buffer->GetStatus(nullptr), kAudioErrInvalidParam);
    // Both cursor pointers are optional, even together, unlike the status pointer above.
    EXPECT_EQ(buffer->GetCurrentPosition(nullptr, nullptr), kAudioOk);
    // Playing first makes the refused Advance telling: blocks are 4 bytes here, so 3 bytes must be
    // turned down, and the status read afterwards shows that the refusal did not stop the buffer.
    ASSERT_EQ(buffer->Play(kAudioPlayLooping), kAudioOk);
    EXPECT_EQ(TAudioTestControl::Advance(*buffer, 3), kAudioErrInvalidParam);  // not a whole block
    EXPECT_EQ(buffer->GetStatus(&status), kAudioOk);
    EXPECT_EQ(status, kLoopingPlaying);
}

}  // namespace
