#pragma once
// Ogg Vorbis encoding of finished sound. The stream serial number is given, not random, so
// the same sound always gives the same bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "Mixdown.h"

// Empty when the encoder refuses the format or the quality.
std::vector<uint8_t> EncodeVorbis(const TPcm& pcm, float quality, uint32_t serial, const std::string& title);
