#pragma once
// What a sound plays from: the whole sound decoded to 16-bit PCM (short effects), or an open
// Vorbis decoder over the file (long sounds and music), which every playing instance seeks
// to its own position before it reads.

#include "core/TString.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class TFile;
class TSound;
class TSoundInstance;
struct TOggFile;
struct TOggMemFile;
struct TOggSeekBudget;
struct OggVorbis_File;

// Clears an opened decoder and frees it.
struct TOggDecoderCloser {
    void operator()(OggVorbis_File* decoder) const;
};

class TSoundData {
public:
    TSoundData();
    ~TSoundData();
    TSoundData(const TSoundData&) = delete;
    TSoundData& operator=(const TSoundData&) = delete;

    // Takes the file over in every case (it is closed here or by the decoder). In memory
    // (`streamFromFile` false) the file is copied and closed; sounds of up to two seconds are
    // then decoded whole. False, with a log line, when the file is not Ogg Vorbis.
    bool LoadOgg(TFile* file, bool streamFromFile);

    // Moves the decoder to a sample frame or a time. False when the stream cannot be sought
    // there; a stream whose seeks run away (damaged pages) is not sought again.
    bool SeekDecoderToFrame(int64_t frame);
    bool SeekDecoderToSeconds(double seconds);

    bool IsLoaded() const { return mLoaded; }
    bool IsDecoded() const { return mLoaded && mDecoder == nullptr; }

    std::set<std::shared_ptr<TSoundInstance>> mInstances;
    int mGroup = 0;
    std::vector<uint8_t> mPcm;  // empty while a decoder is kept; mPcmBytes of it hold sound
    int mRate = 0;
    int mChannels = 0;
    double mSeconds = 0.0;
    int mPcmBytes = 0;
    std::unique_ptr<OggVorbis_File, TOggDecoderCloser> mDecoder;  // an opened decoder, or null
    TString mName;
    TSound* mOwner = nullptr;

private:
    void DecodeWhole();
    void CloseDecoder();
    bool AfterSeek(bool sought);

    std::unique_ptr<TOggMemFile> mMemoryCopy;  // what an in-memory decoder reads
    std::unique_ptr<TOggFile> mFileSource;     // what a streaming decoder reads
    TOggSeekBudget* mSeekBudget = nullptr;     // the one of the two in use
    bool mSeeksRanAway = false;
    bool mLoaded = false;
};

// Reads 16-bit little-endian signed PCM from the decoder until `bytes` are read, the sound
// ends or the data is damaged. Returns the bytes read; `damaged` tells the last case apart.
int ReadPcm(OggVorbis_File* decoder, uint8_t* destination, int bytes, bool& damaged);
