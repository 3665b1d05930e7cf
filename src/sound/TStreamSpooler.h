#pragma once
// The source of a stream's PCM: fills buffer halves on the poll thread, under the sound
// manager's lock.

#include <cstdint>

class TStreamSpooler {
public:
    virtual ~TStreamSpooler() = default;

    // Zeroes `bytes` at `destination`, then writes up to that many bytes of sound and adds the
    // count to `written`. With `loop` the sound starts over at its end. False when the sound
    // has no more data (the rest of the destination stays silent).
    virtual bool Fill(uint32_t bytes, uint8_t* destination, uint32_t& written, bool loop) = 0;
    virtual void Seek(double seconds) = 0;
    virtual double GetLength() = 0;
    virtual void Rewind() {}
};
