/*
 * Keeps a voice's position in its ring, as a frame number in the upper 32 bits and a fraction
 * below. AdvanceFrames and WrapOrStop apply the same end rule, one for whole-frame moves and one
 * after mixing.
 */
#include "os/audio/AudioVoice.h"

namespace os {

namespace {
constexpr uint64_t kFrameOne = uint64_t{1} << 32;
}

TAudioVoice::TAudioVoice(const TAudioFormat& format, uint32_t bytes, uint32_t flags)
    : mFormat(format),
      mFlags(flags),
      mMemory(bytes, 0),
      mFrames(bytes / format.blockAlign),
      mWriteGap(AudioWriteGapBytes(format, bytes)) {}

uint32_t TAudioVoice::PlayCursor() const { return static_cast<uint32_t>(mPosition >> 32) * mFormat.blockAlign; }

uint32_t TAudioVoice::WriteCursor() const {
    uint32_t play = PlayCursor();
    if (!mPlaying) return play;
    uint32_t write = play + mWriteGap;  // both below 2^28: no overflow
    return write >= Bytes() ? write - Bytes() : write;
}

void TAudioVoice::AdvanceFrames(uint64_t frames) {
    uint64_t frame = mPosition >> 32;
    if (mLooping) {
        // Reducing frames first keeps the sum small: in a 100-frame ring, 250 frames on from 90
        // gives 40.
        frame = (frame + frames % mFrames) % mFrames;
        mPosition = (frame << 32) | (mPosition & (kFrameOne - 1));
    } else if (frames >= mFrames - frame) {
        mPlaying = false;
        mPosition = 0;
    } else {
        mPosition += frames << 32;
    }
}

void TAudioVoice::WrapOrStop() {
    uint64_t end = uint64_t{mFrames} << 32;
    if (mPosition < end) return;
    if (mLooping) {
        // A remainder keeps the fraction and copes with a step longer than the whole ring.
        mPosition %= end;
    } else {
        mPlaying = false;
        mPosition = 0;
    }
}

uint32_t AudioWriteGapBytes(const TAudioFormat& format, uint32_t bufferBytes) {
    uint64_t frames = (uint64_t{format.samplesPerSecond} * kAudioWriteGapMs + 999) / 1000;
    uint64_t gap = frames * format.blockAlign;
    // At 44100 Hz stereo the gap is 662 frames or 2648 bytes, but a 4096-byte buffer caps it at
    // 2048. A ring of one frame gets a gap of 0.
    uint64_t half = bufferBytes / 2 / format.blockAlign * format.blockAlign;
    return static_cast<uint32_t>(gap < half ? gap : half);
}

bool IsPlayableFormat(const TAudioFormat& format) {
    return format.formatTag == kAudioFormatPcm && (format.channels == 1 || format.channels == 2) &&
           format.bitsPerSample == 16 && format.blockAlign == format.channels * 2 &&
           format.samplesPerSecond >= kAudioMinRate && format.samplesPerSecond <= kAudioMaxRate &&
           format.bytesPerSecond == format.samplesPerSecond * format.blockAlign;
}

}  // namespace os
