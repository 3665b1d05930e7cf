// Creating buffers, the primary buffer, lost buffers and volume.
#include "AudioTestUtil.h"

#include "os/audio/AudioTestControl.h"
#include "os/audio/AudioVolume.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace os;

// Takes the format by value, so the change lands in a copy and the caller's format stays as it
// was. A lambda without captures converts to the plain function pointer.
TAudioFormat With(TAudioFormat format, void (*change)(TAudioFormat&)) {
    change(format);
    return format;
}

TEST(AudioBufferCreate, RefusesWhatCannotPlay) {
    // The good stereo format has blocks of 4 bytes. The last three formats below each spoil one
    // field of it, so a refusal can be traced to that field alone.
    const TAudioFormat good = MakePcmFormat(2, 44100, 16);
    const TAudioFormat mono = MakePcmFormat(1, 22050, 16);
    const TAudioFormat eightBit = MakePcmFormat(2, 44100, 8);
    const TAudioFormat sixChannels = MakePcmFormat(6, 44100, 16);
    const TAudioFormat tooSlow = MakePcmFormat(1, 500, 16);
    const TAudioFormat tooFast = MakePcmFormat(1, 400000, 16);
    const TAudioFormat otherTag = With(good, [](TAudioFormat& f) { f.formatTag = 2; });
    const TAudioFormat badAlign = With(good, [](TAudioFormat& f) { f.blockAlign = 2; });
    const TAudioFormat badRate = With(good, [](TAudioFormat& f) { f.bytesPerSecond = 1000; });
    // Each refused row breaks one rule and keeps the rest. The 2 bytes of mono are one whole
    // block, so the minimum size is what refuses them; 402 bytes are 100 stereo blocks and 2 bytes
    // over; the 1200 bytes for six channels are 100 whole blocks of 12, which leaves the channel
    // count as the reason. A row with a bad format has to keep a valid size, or the result could
    // no longer tell a bad format from a bad parameter.
    struct Case {
        const char* what;
        uint32_t flags, bytes;
        const TAudioFormat* format;
        TAudioResult result;
    } cases[] = {
        {"a secondary buffer", kAudioBufferCtrlVolume | kAudioBufferGlobalFocus, 352800, &good, kAudioOk},
        {"the smallest buffer", 0, kAudioBufferMinBytes, &good, kAudioOk},
        {"the primary buffer", kAudioBufferPrimary, 0, nullptr, kAudioOk},
        {"the primary buffer with volume", kAudioBufferPrimary | kAudioBufferCtrlVolume, 0, nullptr, kAudioOk},
        {"no format", 0, 400, nullptr, kAudioErrInvalidParam},
        {"no bytes", 0, 0, &good, kAudioErrInvalidParam},
        {"less than the minimum", 0, 2, &mono, kAudioErrInvalidParam},
        {"a partial block", 0, 402, &good, kAudioErrInvalidParam},
        {"more than the maximum", 0, kAudioBufferMaxBytes + 1, &good, kAudioErrInvalidParam},
        {"everything", 0, ~0u, &good, kAudioErrInvalidParam},
        {"a primary buffer with bytes", kAudioBufferPrimary, 400, nullptr, kAudioErrInvalidParam},
        {"a primary buffer with a format", kAudioBufferPrimary, 0, &good, kAudioErrInvalidParam},
        {"an unknown flag", 0x1000, 400, &good, kAudioErrInvalidParam},
        {"8-bit samples", 0, 400, &eightBit, kAudioErrBadFormat},
        {"six channels", 0, 1200, &sixChannels, kAudioErrBadFormat},
        {"a rate too low", 0, 400, &tooSlow, kAudioErrBadFormat},
        {"a rate too high", 0, 400, &tooFast, kAudioErrBadFormat},
        {"not PCM", 0, 400, &otherTag, kAudioErrBadFormat},
        {"a block size that does not fit", 0, 400, &badAlign, kAudioErrBadFormat},
        {"a byte rate that does not fit", 0, 400, &badRate, kAudioErrBadFormat},
    };
    // One device serves all rows. Each buffer is released at the end of its round, so the two
    // primary buffer rows do not overlap.
    auto device = audiotest::OpenDevice(TAudioBackendKind::kManual);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAudioBufferDesc desc;
        desc.flags = c.flags;
        desc.bufferBytes = c.bytes;
        desc.format = c.format;
        std::unique_ptr<TAudioBuffer> buffer;
        ASSERT_EQ(device->CreateBuffer(desc, buffer), c.result);
        // A refused creation must leave the pointer null, not just return an error.
        EXPECT_EQ(buffer != nullptr, c.result == kAudioOk);
        if (buffer) {
            EXPECT_EQ(buffer->IsPrimary(), (c.flags & kAudioBufferPrimary) != 0);
        }
    }
}

// Silence for 16-bit samples is all zero bytes. The ring is read before anything is written to it,
// so the zeros must come from the creation itself.
TEST(AudioBufferCreate, NewBufferIsSilentAndKeepsItsFormat) {
    auto device = audiotest::OpenDevice(TAudioBackendKind::kManual);
    const TAudioFormat format = MakePcmFormat(1, 22050, 16);
    auto buffer = audiotest::MakeBuffer(*device, format, 88200);
    EXPECT_EQ(audiotest::ReadAll(*buffer), std::vector<uint8_t>(88200, 0));
    TAudioFormat got;
    ASSERT_EQ(buffer->GetFormat(&got), kAudioOk);
    EXPECT_EQ(got.samplesPerSecond, 22050u);
    EXPECT_EQ(got.channels, 1);
    EXPECT_EQ(got.blockAlign, 2);
    // A null destination is reported as an error; there is no form of this call that merely
    // probes.
    EXPECT_EQ(buffer->GetFormat(nullptr), kAudioErrInvalidParam);
}

// Follows the primary buffer from its default format through a change and two refusals, then shows
// that the calls for sound data, playback and volume are turned down with the same error. The
// descriptor sets only the flag, as a primary buffer is refused when it comes with a size or a
// format.
TEST(AudioPrimaryBuffer, SetsTheOutputFormatAndNothingElse) {
    auto device = audiotest::OpenDevice(TAudioBackendKind::kManual);
    TAudioBufferDesc desc;
    desc.flags = kAudioBufferPrimary;
    std::unique_ptr<TAudioBuffer> primary;
    ASSERT_EQ(device->CreateBuffer(desc, primary), kAudioOk);
    TAudioFormat output;
    ASSERT_EQ(primary->GetFormat(&output), kAudioOk);
    EXPECT_EQ(output.samplesPerSecond, 44100u);
    EXPECT_EQ(output.channels, 2);
    EXPECT_EQ(output.bitsPerSample, 16);

    // The accepted format differs from the default in both rate and channels. The refused ones
    // after it ask for 44100 Hz, so if either took effect even in part, the rate read back would
    // no longer be 22050.
    EXPECT_EQ(primary->SetFormat(MakePcmFormat(1, 22050, 16)), kAudioOk);
    ASSERT_EQ(primary->GetFormat(&output), kAudioOk);
    EXPECT_EQ(output.samplesPerSecond, 22050u);
    EXPECT_EQ(output.channels, 1);
    EXPECT_EQ(primary->SetFormat(MakePcmFormat(2, 44100, 8)), kAudioErrBadFormat);
    EXPECT_EQ(primary->SetFormat(MakePcmFormat(4, 44100, 16)), kAudioErrBadFormat);
    ASSERT_EQ(primary->GetFormat(&output), kAudioOk);
    EXPECT_EQ(output.samplesPerSecond, 22050u);  // a refused format changes nothing

    void* p = nullptr;
    uint32_t n = 0, status = 0, play = 0;
    int32_t volume = 0;
    // The calls below fail because of the kind of buffer, not because of their arguments. Unlock
    // shows the difference: a secondary buffer answers a region it did not hand out with
    // kAudioErrInvalidParam, while the primary buffer answers kAudioErrInvalidCall.
    EXPECT_EQ(primary->Lock(0, 4, &p, &n, nullptr, nullptr, 0), kAudioErrInvalidCall);
    EXPECT_EQ(primary->Unlock(p, n, nullptr, 0), kAudioErrInvalidCall);
    EXPECT_EQ(primary->Play(kAudioPlayLooping), kAudioErrInvalidCall);
    EXPECT_EQ(primary->Stop(), kAudioErrInvalidCall);
    EXPECT_EQ(primary->GetStatus(&status), kAudioErrInvalidCall);
    EXPECT_EQ(primary->GetCurrentPosition(&play, nullptr), kAudioErrInvalidCall);
    EXPECT_EQ(primary->SetCurrentPosition(0), kAudioErrInvalidCall);
    EXPECT_EQ(primary->SetVolume(0), kAudioErrInvalidCall);
    EXPECT_EQ(primary->GetVolume(&volume), kAudioErrInvalidCall);
    EXPECT_EQ(primary->Restore(), kAudioErrInvalidCall);

    auto secondary = audiotest::MakeBuffer(*device, MakePcmFormat(2, 44100, 16), 400);
    // Refused even though it is the very format the buffer was made with: a secondary buffer's
    // format is fixed at creation.
    EXPECT_EQ(secondary->SetFormat(MakePcmFormat(2, 44100, 16)), kAudioErrInvalidCall);
}

// Walks one buffer through playing, lost and restored, on both the manual and the null device,
// since the rules for loss must not depend on the backend. The order matters: the lock and the
// playback have to begin before the loss, and the volume is changed during it, so that the checks
// after Restore can tell what survived.
TEST(AudioBufferLost, RefusesLockAndPlayUntilRestored) {
    for (TAudioBackendKind kind : {TAudioBackendKind::kManual, TAudioBackendKind::kNull}) {
        SCOPED_TRACE(kind == TAudioBackendKind::kManual ? "manual" : "null");
        auto device = audiotest::OpenDevice(kind);
        auto buffer = audiotest::MakeBuffer(*device, MakePcmFormat(1, 22050, 16), 8);
        audiotest::WriteSamples(*buffer, {1, 2, 3, 4});
        void *held, *p;
        uint32_t heldBytes, n, status = 0;
        // Held across the loss on purpose and given back only after it, while new locks are
        // already refused.
        ASSERT_EQ(buffer->Lock(0, 4, &held, &heldBytes, nullptr, nullptr, 0), kAudioOk);
        ASSERT_EQ(buffer->Play(kAudioPlayLooping), kAudioOk);

        ASSERT_EQ(TAudioTestControl::LoseAllBuffers(*device), kAudioOk);
        ASSERT_EQ(buffer->GetStatus(&status), kAudioOk);
        EXPECT_EQ(status, kAudioStatusBufferLost);  // exactly: a lost buffer no longer plays
        EXPECT_EQ(buffer->Lock(0, 4, &p, &n, nullptr, nullptr, 0), kAudioErrBufferLost);
        EXPECT_EQ(buffer->Play(kAudioPlayLooping), kAudioErrBufferLost);
        EXPECT_EQ(buffer->Play(0), kAudioErrBufferLost);
        EXPECT_EQ(buffer->Unlock(held, heldBytes, nullptr, 0), kAudioOk);  // a lock taken before stays valid
        // Set while the buffer is lost and read back at the very end, after Restore: the volume
        // belongs to the buffer and not to the sound data that went away.
        EXPECT_EQ(buffer->SetVolume(-500), kAudioOk);
        // Stopping a lost buffer succeeds but does not clear the lost state, as the status read
        // next shows. Only Restore does that here.
        EXPECT_EQ(buffer->Stop(), kAudioOk);
        ASSERT_EQ(buffer->GetStatus(&status), kAudioOk);
        EXPECT_EQ(status, kAudioStatusBufferLost);

        ASSERT_EQ(buffer->Restore(), kAudioOk);
        ASSERT_EQ(buffer->GetStatus(&status), kAudioOk);
        // Zero means neither lost nor playing: the buffer was looping when it was lost, yet
        // Restore does not resume it, so the caller has to call Play again.
        EXPECT_EQ(status, 0u);
        EXPECT_EQ(audiotest::ReadAll(*buffer), std::vector<uint8_t>(8, 0));  // the old sound is gone
        // Looping, so that on the null device, whose cursor follows the clock, the short buffer
        // cannot have played to its end before the status is read.
        EXPECT_EQ(buffer->Play(kAudioPlayLooping), kAudioOk);
        ASSERT_EQ(buffer->GetStatus(&status), kAudioOk);
        EXPECT_EQ(status, kAudioStatusPlaying | kAudioStatusLooping);
        int32_t volume = 0;
        ASSERT_EQ(buffer->GetVolume(&volume), kAudioOk);
        EXPECT_EQ(volume, -500);
    }
}

// Restore on a buffer that is not lost succeeds and must leave the data alone, so calling it
// without checking the status first costs no sound. The samples are chosen so that every byte
// differs: 0x0201 is stored as 1, 2 on a little-endian machine, which the expected bytes assume.
TEST(AudioBufferLost, RestoringABufferThatIsNotLostKeepsItsSound) {
    auto device = audiotest::OpenDevice(TAudioBackendKind::kManual);
    auto buffer = audiotest::MakeBuffer(*device, MakePcmFormat(1, 22050, 16), 4);
    audiotest::WriteSamples(*buffer, {0x0201, 0x0403});
    EXPECT_EQ(buffer->Restore(), kAudioOk);
    EXPECT_EQ(audiotest::ReadAll(*buffer), (std::vector<uint8_t>{1, 2, 3, 4}));
}

// Two buffers on one device and one on another: the first two must report the loss, while the
// third keeps a status of 0. This catches both a loss that stops at the first buffer and one that
// leaks through state shared between devices.
TEST(AudioBufferLost, LossReachesEveryBufferOfTheDeviceOnly) {
    auto device = audiotest::OpenDevice(TAudioBackendKind::kManual);
    auto other = audiotest::OpenDevice(TAudioBackendKind::kManual);
    const TAudioFormat format = MakePcmFormat(1, 22050, 16);
    auto a = audiotest::MakeBuffer(*device, format, 4);
    auto b = audiotest::MakeBuffer(*device, format, 4);
    auto c = audiotest::MakeBuffer(*other, format, 4);
    ASSERT_EQ(TAudioTestControl::LoseAllBuffers(*device), kAudioOk);
    uint32_t sa, sb, sc;
    ASSERT_EQ(a->GetStatus(&sa), kAudioOk);
    ASSERT_EQ(b->GetStatus(&sb), kAudioOk);
    ASSERT_EQ(c->GetStatus(&sc), kAudioOk);
    EXPECT_EQ(sa, kAudioStatusBufferLost);
    EXPECT_EQ(sb, kAudioStatusBufferLost);
    EXPECT_EQ(sc, 0u);
}

// The gain is 10 to the power of hundredths / 2000. So -2000 gives 10^-1 = 0.1 and -600 gives
// 10^-0.3 = 0.501187. At -10000 the formula would still yield 0.00001, but the function must
// return exactly 0 from there down. Values above 0 are held at 1, so a volume never amplifies.
TEST(AudioVolume, HundredthsOfADecibelBecomeAGain) {
    struct Case {
        int32_t hundredths;
        float gain;
    } cases[] = {
        {0, 1.0f},
        {-2000, 0.1f},
        {-4000, 0.01f},
        {-600, 0.501187f},
        {-2500, 0.0562341f},
        {-5000, 0.00316228f},
        {-9999, 1.00115e-5f},
        {-10000, 0.0f},
        {-20000, 0.0f},
        {1, 1.0f},
        {5000, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hundredths);
        // The tolerance scales with the expected gain. At -9999 it is about 1e-9, so a result of 0
        // fails there, which a fixed tolerance of 1e-4 would let through. For an expected gain of
        // 0 the tolerance is 0 as well, so the result must match exactly.
        EXPECT_NEAR(AudioGainFromVolume(c.hundredths), c.gain, c.gain * 1e-4f);
    }
    EXPECT_EQ(AudioGainFromVolume(kAudioVolumeSilent), 0.0f);  // silence, not merely very quiet
}

TEST(AudioVolume, SetVolumeChecksRangeAndControl) {
    auto device = audiotest::OpenDevice(TAudioBackendKind::kManual);
    const TAudioFormat format = MakePcmFormat(2, 44100, 16);
    auto buffer = audiotest::MakeBuffer(*device, format, 400);
    // Starts at 1, a volume the buffer itself refuses, so the check below proves that GetVolume
    // wrote the value.
    int32_t volume = 1;
    ASSERT_EQ(buffer->GetVolume(&volume), kAudioOk);
    EXPECT_EQ(volume, kAudioVolumeFull);
    // The rows run in order on one buffer and depend on each other: the two refused values expect
    // 0 because the row before them set 0. Moving a row changes what the later ones must expect.
    // Unlike AudioGainFromVolume, which clamps, SetVolume refuses a value out of range and keeps
    // the old one.
    struct Case {
        int32_t set;
        TAudioResult result;
        int32_t after;
    } cases[] = {
        {-2500, kAudioOk, -2500},
        {kAudioVolumeSilent, kAudioOk, kAudioVolumeSilent},
        {0, kAudioOk, 0},
        {-10001, kAudioErrInvalidParam, 0},
        {1, kAudioErrInvalidParam, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(buffer->SetVolume(c.set), c.result);
        ASSERT_EQ(buffer->GetVolume(&volume), kAudioOk);
        EXPECT_EQ(volume, c.after);
    }
    EXPECT_EQ(buffer->GetVolume(nullptr), kAudioErrInvalidParam);

    // Flags of 0 replace the helper's default, which asks for volume control. -100 is within the
    // range, so the error can only come from the missing control, and reading the volume is
    // refused too.
    auto fixed = audiotest::MakeBuffer(*device, format, 400, 0);
    EXPECT_EQ(fixed->SetVolume(-100), kAudioErrControlUnavailable);
    EXPECT_EQ(fixed->GetVolume(&volume), kAudioErrControlUnavailable);
}

}  // namespace
