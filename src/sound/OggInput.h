#pragma once
// The input callbacks through which the Vorbis decoder reads a sound: over a copy of the whole
// file in memory, or over a file of the engine's file layer kept open.

#include <vorbis/vorbisfile.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class TFile;

// The seeks the decoder may make in one open or one seek of a sound. A healthy stream needs a
// few dozen, but a damaged one can send the decoder's page search round for ever; once the
// budget is spent every seek fails as a read error would, so the open or the seek fails instead.
constexpr int kOggSeeksPerOperation = 4096;

struct TOggSeekBudget {
    int seeksLeft = kOggSeeksPerOperation;
};

// A whole Ogg file in memory. The sound data owns it; the decoder only reads it.
struct TOggMemFile : TOggSeekBudget {
    std::vector<uint8_t> data;
    size_t position = 0;
};

// A file of the file layer the decoder reads as it plays. The sound data owns this record.
struct TOggFile : TOggSeekBudget {
    TFile* file = nullptr;
};

// Datasource: a TOggMemFile*. Closing does nothing: the owner frees the copy after the decoder.
ov_callbacks OggMemoryCallbacks();
// Datasource: a TOggFile*. Closing closes its file, so the decoder owns the file once it has
// opened; the record itself stays the owner's.
ov_callbacks OggFileCallbacks();
