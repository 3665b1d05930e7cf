#pragma once
// The input callbacks through which the Vorbis decoder reads a sound: over a copy of the whole
// file in memory, or over a file of the engine's file layer kept open.

#include <vorbis/vorbisfile.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class TFile;

// A whole Ogg file in memory. The sound data owns it; the decoder only reads it.
struct TOggMemFile {
    std::vector<uint8_t> data;
    size_t position = 0;
};

// Datasource: a TOggMemFile*. Closing does nothing: the owner frees the copy after the decoder.
ov_callbacks OggMemoryCallbacks();
// Datasource: a TFile*. Closing closes the file, so the decoder owns it once it has opened.
ov_callbacks OggFileCallbacks();
