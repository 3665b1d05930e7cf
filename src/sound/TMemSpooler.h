#pragma once
// Feeds a stream from a sound's data: copies decoded PCM, or decodes on the fly from the
// data's decoder, which several spoolers share (each seeks it to its own place first).

#include "sound/TStreamSpooler.h"

#include <cstdint>
#include <memory>

class TSoundData;

class TMemSpooler : public TStreamSpooler {
public:
    explicit TMemSpooler(std::weak_ptr<TSoundData> data) : mData(std::move(data)) {}

    // With `loop` the sound starts over at its end as often as the destination needs; a sound
    // that gives nothing after starting over has no data at all and ends instead.
    bool Fill(uint32_t bytes, uint8_t* destination, uint32_t& written, bool loop) override;
    void Seek(double seconds) override;
    double GetLength() override;
    void Rewind() override;

private:
    // Reads from the present position; `ended` when the sound ran out (or turned out
    // damaged) before `bytes` were read.
    uint32_t Read(TSoundData& data, uint8_t* destination, uint32_t bytes, bool& ended);
    // Reads until the destination is full or the sound ends (rewinding when looping); `done` counts the bytes read.
    bool FillFrom(TSoundData& data, uint32_t bytes, uint8_t* destination, uint32_t& done, bool loop);

    std::weak_ptr<TSoundData> mData;
    // A byte offset into decoded PCM, or the decoder's sample position.
    int64_t mPosition = 0;
    bool mDamageLogged = false;
};
