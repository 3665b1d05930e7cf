/*
 * Opens devices, creates buffers and moves sample data in and out of them, so that a test can
 * state its expectation in a few lines. A test opens a device, makes buffers on it, fills a ring
 * with 16-bit samples through one lock of the entire buffer and reads it back the same way. The
 * cursor snapshot gathers both positions and the status into one value that a single comparison
 * checks and gtest can print.
 */
#pragma once
// Small helpers for the audio tests: devices, buffers and sample data.

#include "os/audio/AudioDevice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace audiotest {

inline std::unique_ptr<os::TAudioDevice> OpenDevice(os::TAudioBackendKind kind) {
    std::unique_ptr<os::TAudioDevice> device;
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
    EXPECT_EQ(os::TAudioDevice::Create(kind, device), os::kAudioOk);
    return device;
}

inline std::unique_ptr<os::TAudioBuffer> MakeBuffer(os::TAudioDevice& device, const os::TAudioFormat& format,
                                                    uint32_t bytes, uint32_t flags = os::kAudioBufferCtrlVolume) {
    os::TAudioBufferDesc desc;
    desc.flags = flags;
    desc.bufferBytes = bytes;
    desc.format = &format;
    std::unique_ptr<os::TAudioBuffer> buffer;
    EXPECT_EQ(device.CreateBuffer(desc, buffer), os::kAudioOk);
    return buffer;
}

// Writes interleaved samples from the start of the ring, wrapping as often as needed.
inline void WriteSamples(os::TAudioBuffer& buffer, const std::vector<int16_t>& samples) {
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    ASSERT_EQ(buffer.Lock(0, 0, &p1, &n1, &p2, &n2, os::kAudioLockEntireBuffer), os::kAudioOk);
    // The samples must fill the ring exactly: four samples need an 8-byte buffer.
    ASSERT_EQ(n1, samples.size() * 2);
    std::memcpy(p1, samples.data(), n1);
    ASSERT_EQ(buffer.Unlock(p1, n1, p2, n2), os::kAudioOk);
}

// The whole ring as bytes.
inline std::vector<uint8_t> ReadAll(os::TAudioBuffer& buffer) {
    void* p1 = nullptr;
    void* p2 = nullptr;
    uint32_t n1 = 0, n2 = 0;
    std::vector<uint8_t> bytes;
    EXPECT_EQ(buffer.Lock(0, 0, &p1, &n1, &p2, &n2, os::kAudioLockEntireBuffer), os::kAudioOk);
    if (p1) bytes.assign(static_cast<uint8_t*>(p1), static_cast<uint8_t*>(p1) + n1);
    EXPECT_EQ(buffer.Unlock(p1, 0, p2, 0), os::kAudioOk);
    return bytes;
}

struct TCursors {
    uint32_t play, write, status;
    bool operator==(const TCursors&) const = default;
};

inline TCursors Cursors(os::TAudioBuffer& buffer) {
    // Starts from values no test expects, so a cursor left unwritten shows up.
    TCursors c{~0u, ~0u, ~0u};
    EXPECT_EQ(buffer.GetCurrentPosition(&c.play, &c.write), os::kAudioOk);
    EXPECT_EQ(buffer.GetStatus(&c.status), os::kAudioOk);
    return c;
}

inline std::ostream& operator<<(std::ostream& out, const TCursors& c) {
    return out << "{play " << c.play << ", write " << c.write << ", status " << c.status << "}";
}

}  // namespace audiotest
