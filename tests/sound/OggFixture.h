#pragma once
// Ogg Vorbis files made by the tests themselves: sine tones of a chosen length and format,
// files without any sound, and damaged copies.

#include <cstdint>
#include <string>
#include <vector>

struct TOggTone {
    double seconds = 1.0;
    int channels = 1;
    int rate = 22050;
    float frequency = 440.0f;
    // Encoder quality (-0.1 to 1) and the level of added noise: noise makes the encoder spend
    // bits as on real music instead of a bare tone.
    float quality = 0.1f;
    float noise = 0.0f;
    // Files of different serial numbers put one after the other make a chained stream.
    int serial = 7;
};

std::vector<uint8_t> EncodeOgg(const TOggTone& tone);

// What the decoder makes of a file: every 16-bit little-endian sample, interleaved.
std::vector<uint8_t> DecodeOgg(const std::vector<uint8_t>& file);

// A copy with a page of audio taken out of the middle, so that the decoder meets a hole.
std::vector<uint8_t> DamageOgg(std::vector<uint8_t> file);

// Makes the bytes openable through the file layer under `name` for the fixture's life.
class TMemoryOgg {
public:
    TMemoryOgg(std::string name, std::vector<uint8_t> bytes);
    ~TMemoryOgg();
    TMemoryOgg(const TMemoryOgg&) = delete;
    TMemoryOgg& operator=(const TMemoryOgg&) = delete;

    const std::string& Name() const { return mName; }
    const std::vector<uint8_t>& Bytes() const { return mBytes; }

private:
    std::string mName;
    std::vector<uint8_t> mBytes;
};
