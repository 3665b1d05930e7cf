// Locking regions of a secondary buffer's ring.
#include "AudioTestUtil.h"

#include "os/audio/AudioTestControl.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using namespace os;

constexpr uint32_t kSize = 4410;  // 22050 Hz mono, 0.1 s
// 15 ms is 330.75 frames, rounded up to 331, at 2 bytes each.
constexpr uint32_t kGap = 662;

// A region that runs past the end comes back as two parts whose sizes add up to the request: 1000
// bytes from 4000 are 410 up to the end at 4410 and 590 from the start. The entire buffer from
// offset 123 is 4287 bytes and then 123. With the write cursor as the origin, a play cursor at
// 4000 puts the region at 4000 + 662 - 4410 = 252. Asking for more than the ring is refused, not
// cut down.
TEST(AudioLock, HandsOutOneOrTwoParts) {
    struct Case {
        const char* what;
        uint32_t offset, bytes, flags;
        uint32_t playAt;  // > 0: the buffer plays, moved on by this many bytes
        TAudioResult result;
        uint32_t start1, bytes1, bytes2;  // the second part always starts the ring
    } cases[] = {
        {"inside the ring", 100, 200, 0, 0, kAudioOk, 100, 200, 0},
        {"up to the very end", 4210, 200, 0, 0, kAudioOk, 4210, 200, 0},
        {"running past the end", 4000, 1000, 0, 0, kAudioOk, 4000, 410, 590},
        {"the whole ring from its middle", 2000, kSize, 0, 0, kAudioOk, 2000, 2410, 2000},
        {"the entire buffer ignores the size", 0, 7, kAudioLockEntireBuffer, 0, kAudioOk, 0, kSize, 0},
        {"the entire buffer from an offset wraps", 123, 0, kAudioLockEntireBuffer, 0, kAudioOk, 123, kSize - 123, 123},
        {"from the write cursor of a playing buffer", 0, 100, kAudioLockFromWriteCursor, 1000, kAudioOk, 1000 + kGap,
         100, 0},
        {"from the write cursor when it wrapped", 0, 100, kAudioLockFromWriteCursor, 4000, kAudioOk,
         4000 + kGap - kSize, 100, 0},
        {"an offset at the end", kSize, 1, 0, 0, kAudioErrInvalidParam, 0, 0, 0},
        {"an offset far out", ~0u, 1, 0, 0, kAudioErrInvalidParam, 0, 0, 0},
        {"no bytes", 0, 0, 0, 0, kAudioErrInvalidParam, 0, 0, 0},
        {"more than the ring", 0, kSize + 2, 0, 0, kAudioErrInvalidParam, 0, 0, 0},
        {"an unknown flag", 0, 10, 0x100, 0, kAudioErrInvalidParam, 0, 0, 0},
    };
    auto device = audiotest::OpenDevice(TAudioBackendKind::kManual);
    const TAudioFormat format = MakePcmFormat(1, 22050, 16);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto buffer = audiotest::MakeBuffer(*device, format, kSize);
        // Playing is what moves the write cursor ahead of the play cursor, so the rows that lock
        // from it need both steps.
        if (c.playAt) {
            ASSERT_EQ(buffer->Play(kAudioPlayLooping), kAudioOk);
            ASSERT_EQ(TAudioTestControl::Advance(*buffer, c.playAt), kAudioOk);
        }
        void* whole = nullptr;
        uint32_t wholeBytes = 0;
        // Locks the whole ring once just to learn its address, against which the parts are
        // compared. This relies on the ring staying in place between locks. It is given back
        // before the lock under test, with 0 bytes as nothing was written.
        ASSERT_EQ(buffer->Lock(0, kSize, &whole, &wholeBytes, nullptr, nullptr, 0), kAudioOk);
        auto* base = static_cast<uint8_t*>(whole);
        ASSERT_EQ(buffer->Unlock(whole, 0, nullptr, 0), kAudioOk);

        void* p1 = nullptr;
        // Values that are neither null nor 0, so Lock has to clear the second part itself when the
        // region does not wrap. The pointer is compared but not followed.
        void* p2 = reinterpret_cast<void*>(1);
        uint32_t n1 = 0, n2 = 7;
        ASSERT_EQ(buffer->Lock(c.offset, c.bytes, &p1, &n1, &p2, &n2, c.flags), c.result);
        // A refused lock handed nothing out, so there is nothing to compare or give back.
        if (c.result != kAudioOk) continue;
        EXPECT_EQ(p1, base + c.start1);
        EXPECT_EQ(n1, c.bytes1);
        EXPECT_EQ(p2, c.bytes2 ? base : nullptr);
        EXPECT_EQ(n2, c.bytes2);
        EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2), kAudioOk);
    }
}

// The region starts 6 bytes before the end of a 16-byte ring. The bytes 1 to 6 land at offsets 10
// to 15 and 7 to 12 at offsets 0 to 5, while the four bytes at 6 to 9 keep their silence. The
// count from 1 makes swapped parts or a shifted copy visible.
TEST(AudioLock, PartsLandInTheRingInOrder) {
    auto device = audiotest::OpenDevice(TAudioBackendKind::kManual);
    auto buffer = audiotest::MakeBuffer(*device, MakePcmFormat(1, 22050, 16), 16);
    void *p1, *p2;
    uint32_t n1, n2;
    ASSERT_EQ(buffer->Lock(10, 12, &p1, &n1, &p2, &n2, 0), kAudioOk);
    ASSERT_EQ(n1 + n2, 12u);
    std::vector<uint8_t> data(12);
    std::iota(data.begin(), data.end(), uint8_t{1});
    std::memcpy(p1, data.data(), n1);
    std::memcpy(p2, data.data() + n1, n2);
    ASSERT_EQ(buffer->Unlock(p1, n1, p2, n2), kAudioOk);
    EXPECT_EQ(audiotest::ReadAll(*buffer), (std::vector<uint8_t>{7, 8, 9, 10, 11, 12, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6}));
}

// The second pair of pointers is optional. Of the 12 bytes asked for, only the 6 before the end
// are given and the wrapped 6 are dropped without an error, so a caller must go by the returned
// size. The first pair is required.
TEST(AudioLock, WithoutSecondPointersOnlyTheFirstPartIsGiven) {
    auto device = audiotest::OpenDevice(TAudioBackendKind::kManual);
    auto buffer = audiotest::MakeBuffer(*device, MakePcmFormat(1, 22050, 16), 16);
    void* p1 = nullptr;
    uint32_t n1 = 0;
    ASSERT_EQ(buffer->Lock(10, 12, &p1, &n1, nullptr, nullptr, 0), kAudioOk);
    EXPECT_EQ(n1, 6u);
    EXPECT_EQ(buffer->Unlock(p1, n1, nullptr, 0), kAudioOk);
    EXPECT_EQ(buffer->Lock(0, 4, nullptr, &n1, nullptr, nullptr, 0), kAudioErrInvalidParam);
    EXPECT_EQ(buffer->Lock(0, 4, &p1, nullptr, nullptr, nullptr, 0), kAudioErrInvalidParam);
}

// Every refused Unlock must leave the lock held, or the valid call near the end would fail. Both
// parts are 6 bytes, so each attempt breaks one thing: a foreign address, a start inside the part,
// too large a size, or a size without a pointer.
TEST(AudioLock, UnlockMustMatchALock) {
    auto device = audiotest::OpenDevice(TAudioBackendKind::kManual);
    auto buffer = audiotest::MakeBuffer(*device, MakePcmFormat(1, 22050, 16), 16);
    void *p1, *p2;
    uint32_t n1, n2;
    ASSERT_EQ(buffer->Lock(10, 12, &p1, &n1, &p2, &n2, 0), kAudioOk);
    // Only its address is used, as memory the ring did not hand out.
    uint8_t foreign[16];
    EXPECT_EQ(buffer->Unlock(foreign, n1, p2, n2), kAudioErrInvalidParam);
    EXPECT_EQ(buffer->Unlock(static_cast<uint8_t*>(p1) + 2, 2, p2, n2), kAudioErrInvalidParam);
    EXPECT_EQ(buffer->Unlock(p1, n1 + 2, p2, n2), kAudioErrInvalidParam);
    EXPECT_EQ(buffer->Unlock(p1, n1, p2, n2 + 2), kAudioErrInvalidParam);
    EXPECT_EQ(buffer->Unlock(p1, n1, foreign, n2), kAudioErrInvalidParam);
    EXPECT_EQ(buffer->Unlock(p1, n1, nullptr, 4), kAudioErrInvalidParam);
    EXPECT_EQ(buffer->Unlock(p1, 1, p2, 0), kAudioOk);               // less than handed out is fine
    EXPECT_EQ(buffer->Unlock(p1, 1, p2, 0), kAudioErrInvalidParam);  // already given back
    EXPECT_EQ(buffer->Unlock(nullptr, 0, nullptr, 0), kAudioErrInvalidParam);
}

// The second lock is taken while the first is still held. The regions do not overlap, and each is
// given back by its own pointer.
TEST(AudioLock, TwoLocksAreHeldAtOnce) {
    auto device = audiotest::OpenDevice(TAudioBackendKind::kManual);
    auto buffer = audiotest::MakeBuffer(*device, MakePcmFormat(1, 22050, 16), 16);
    void *a, *b;
    uint32_t na, nb;
    ASSERT_EQ(buffer->Lock(0, 8, &a, &na, nullptr, nullptr, 0), kAudioOk);
    ASSERT_EQ(buffer->Lock(8, 8, &b, &nb, nullptr, nullptr, 0), kAudioOk);
    EXPECT_EQ(buffer->Unlock(a, na, nullptr, 0), kAudioOk);
    EXPECT_EQ(buffer->Unlock(b, nb, nullptr, 0), kAudioOk);
}

}  // namespace
