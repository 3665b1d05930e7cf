#pragma once
// A sound buffer of an audio device: either the primary buffer, which stands for the device's
// output format, or a secondary buffer, a ring of sample memory with a play and a write cursor.
//
// Cursor rules (byte offsets within the ring, always whole blocks):
// - a stopped buffer reports equal play and write cursors;
// - while playing, the write cursor leads the play cursor by AudioWriteGapBytes (15 ms of the
//   buffer's sound in whole blocks, at most half the buffer), wrapping at the end of the ring;
//   memory from the write cursor on may be rewritten, it has not been read yet;
// - Play on a playing buffer changes nothing (neither position nor looping);
// - Stop keeps the position, and the next Play continues from there;
// - a looping buffer wraps at its end; a one-shot buffer stops when it reaches its end and its
//   position goes back to the start.
// A lost buffer (test devices only, see AudioTestControl.h) is stopped, reports the status
// kAudioStatusBufferLost and refuses Lock and Play with kAudioErrBufferLost until Restore.

#include "os/audio/AudioTypes.h"

#include <cstdint>
#include <memory>

namespace os {

struct TAudioCore;
struct TAudioVoice;

class TAudioBuffer {
public:
    ~TAudioBuffer();
    TAudioBuffer(const TAudioBuffer&) = delete;
    TAudioBuffer& operator=(const TAudioBuffer&) = delete;

    // Either pointer may be null when that cursor is not wanted.
    TAudioResult GetCurrentPosition(uint32_t* play, uint32_t* write);
    // Sets the play position (rounded down to a whole block); allowed while playing.
    TAudioResult SetCurrentPosition(uint32_t offset);

    // Hands out `bytes` of the ring from `offset` as one or two parts: when the range runs past
    // the end, the second part is the rest from the start of the ring (part2 null and bytes2 0
    // when it does not wrap, and left out altogether when part2/bytes2 are null). The memory is
    // written without any lock held; Unlock with the same part pointers publishes it.
    TAudioResult Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2, uint32_t* bytes2,
                      uint32_t flags);
    // `bytes1`/`bytes2` are the amounts written, at most what Lock handed out.
    TAudioResult Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2);

    // kAudioPlayLooping or 0 (one-shot).
    TAudioResult Play(uint32_t flags);
    TAudioResult Stop();
    // kAudioStatusPlaying, kAudioStatusLooping, kAudioStatusBufferLost bits.
    TAudioResult GetStatus(uint32_t* status);
    // Gives a lost buffer its memory back, filled with silence; the owner rewrites it. A buffer
    // that is not lost is left as it is.
    TAudioResult Restore();

    // kAudioVolumeSilent .. kAudioVolumeFull; needs kAudioBufferCtrlVolume.
    TAudioResult SetVolume(int32_t hundredths);
    TAudioResult GetVolume(int32_t* hundredths);

    // Primary buffer: switches the device's output format (16-bit PCM, one or two channels).
    TAudioResult SetFormat(const TAudioFormat& format);
    // The output format for the primary buffer, the sample format for a secondary one.
    TAudioResult GetFormat(TAudioFormat* format);

    bool IsPrimary() const { return !mVoice; }

private:
    friend class TAudioDevice;
    friend class TAudioTestControl;
    TAudioBuffer(std::shared_ptr<TAudioCore> core, std::unique_ptr<TAudioVoice> voice);

    std::shared_ptr<TAudioCore> mCore;
    std::unique_ptr<TAudioVoice> mVoice;  // null for the primary buffer
};

}  // namespace os
