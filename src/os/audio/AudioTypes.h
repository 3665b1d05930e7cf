#pragma once
// Result codes, flags and formats shared by the audio device and its buffers.

#include <cstdint>

namespace os {

// Every audio call answers with one of these. Failures are negative, so `AudioFailed` (or r < 0)
// catches all of them; kAudioOk is the only success.
using TAudioResult = int32_t;
constexpr TAudioResult kAudioOk = 0;
constexpr TAudioResult kAudioErrBufferLost = -1;          // memory taken away: Restore, then refill
constexpr TAudioResult kAudioErrInvalidParam = -2;        // a null pointer, an offset or size out of range
constexpr TAudioResult kAudioErrInvalidCall = -3;         // not an operation of this kind of buffer/device
constexpr TAudioResult kAudioErrBadFormat = -4;           // a format the mixer cannot play
constexpr TAudioResult kAudioErrControlUnavailable = -5;  // volume on a buffer made without kAudioBufferCtrlVolume
constexpr TAudioResult kAudioErrOutOfMemory = -6;
constexpr TAudioResult kAudioErrNoDriver = -7;  // the sound output could not be opened

inline bool AudioFailed(TAudioResult result) { return result < 0; }

// A short name of a result for log lines ("buffer lost", ...).
const char* AudioResultName(TAudioResult result);

// Sample data layout of a buffer or of the device's output. Only 16-bit PCM, one or two
// channels, is played; blockAlign and bytesPerSecond must agree with the other fields.
constexpr uint16_t kAudioFormatPcm = 1;
constexpr uint32_t kAudioMinRate = 1000;
constexpr uint32_t kAudioMaxRate = 192000;

struct TAudioFormat {
    uint16_t formatTag = kAudioFormatPcm;
    uint16_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint32_t bytesPerSecond = 0;  // samplesPerSecond * blockAlign
    uint16_t blockAlign = 0;      // channels * bitsPerSample / 8: one sample frame
    uint16_t bitsPerSample = 0;
};

// A PCM format with blockAlign and bytesPerSecond filled in.
TAudioFormat MakePcmFormat(uint16_t channels, uint32_t samplesPerSecond, uint16_t bitsPerSample);

// Buffer creation flags.
constexpr uint32_t kAudioBufferPrimary = 0x1;      // the device's output format; holds no samples
constexpr uint32_t kAudioBufferCtrlVolume = 0x2;   // SetVolume is allowed
constexpr uint32_t kAudioBufferGlobalFocus = 0x4;  // audible whatever window is active (always so here)

// Secondary buffer sizes; callers clamp their wishes into this range.
constexpr uint32_t kAudioBufferMinBytes = 4;
constexpr uint32_t kAudioBufferMaxBytes = 0x0FFFFFFF;

struct TAudioBufferDesc {
    uint32_t flags = 0;
    uint32_t bufferBytes = 0;              // 0 for the primary buffer; a whole number of blocks
    const TAudioFormat* format = nullptr;  // null for the primary buffer
};

// Play flags.
constexpr uint32_t kAudioPlayLooping = 0x1;

// Lock flags.
constexpr uint32_t kAudioLockFromWriteCursor = 0x1;  // the offset argument is replaced by the write cursor
constexpr uint32_t kAudioLockEntireBuffer = 0x2;     // the size argument is replaced by the buffer size

// Status bits. The values are kept because callers compare the whole status word with
// kAudioStatusBufferLost: a lost buffer is stopped, so its status is exactly 2.
constexpr uint32_t kAudioStatusPlaying = 0x1;
constexpr uint32_t kAudioStatusBufferLost = 0x2;
constexpr uint32_t kAudioStatusLooping = 0x4;

// Volume in hundredths of a decibel: 0 is the recorded level, kAudioVolumeSilent mutes.
constexpr int32_t kAudioVolumeFull = 0;
constexpr int32_t kAudioVolumeSilent = -10000;

// While a buffer plays, its write cursor leads the play cursor by this much sound (rounded up
// to whole blocks): the mixer never reads at or beyond the write cursor before the next
// position report, so data written from there on is always heard.
constexpr uint32_t kAudioWriteGapMs = 15;

// Which machinery produces the sound, chosen when the device is created.
enum class TAudioBackendKind {
    kSdl,     // the real output: buffers mixed in software, played through SDL audio
    kNull,    // no output; play cursors advance with the host clock (os::GetTimeMs)
    kManual,  // no output; play cursors move only when a test moves them (AudioTestControl.h)
};

}  // namespace os
