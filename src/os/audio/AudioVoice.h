#pragma once
// Internal: the state of one secondary buffer as the mixer and the backends see it. Every
// field is guarded by the owning TAudioCore's mutex; the sample memory itself is written by
// the buffer's owner between Lock and Unlock without that mutex (see TAudioBuffer::Lock).

#include "os/audio/AudioTypes.h"

#include <cstdint>
#include <vector>

namespace os {

struct TAudioVoice {
    struct TLockedRegion {
        uint32_t offset1, bytes1, bytes2;  // the second part, when present, starts at offset 0
    };

    TAudioVoice(const TAudioFormat& format, uint32_t bytes, uint32_t flags);

    uint32_t Frames() const { return mFrames; }
    uint32_t Bytes() const { return static_cast<uint32_t>(mMemory.size()); }

    // Byte offsets within the ring, always whole blocks. A stopped voice reports equal cursors;
    // a playing one has its write cursor mWriteGap bytes ahead, wrapping at the end.
    uint32_t PlayCursor() const;
    uint32_t WriteCursor() const;

    // Moves the play position on by whole frames as if that much had been heard: a looping
    // voice wraps, a one-shot voice stops when it reaches its end and goes back to the start.
    void AdvanceFrames(uint64_t frames);
    // The same at the end of one mixed sample, mPosition already stepped: applies wrap or stop.
    void WrapOrStop();

    TAudioFormat mFormat;
    uint32_t mFlags;
    std::vector<uint8_t> mMemory;
    uint32_t mFrames;
    uint32_t mWriteGap;
    // In frames, 32.32 fixed point: the fraction serves resampling. Its whole part stays below
    // mFrames (AdvanceFrames and WrapOrStop keep it there); the mixer reads without checking.
    uint64_t mPosition = 0;
    bool mPlaying = false;
    bool mLooping = false;
    bool mLost = false;
    int32_t mVolume = kAudioVolumeFull;
    float mGain = 1.0f;
    uint32_t mClockRemainder = 0;  // the null device's unplayed part of a frame, in frames/1000
    std::vector<TLockedRegion> mLocks;
};

// The write cursor's lead for a buffer: kAudioWriteGapMs of its sound in whole blocks, but
// never more than half the buffer, so that tiny buffers keep a meaningful ring.
uint32_t AudioWriteGapBytes(const TAudioFormat& format, uint32_t bufferBytes);

// The formats the mixer plays, as buffer or output format.
bool IsPlayableFormat(const TAudioFormat& format);

}  // namespace os
