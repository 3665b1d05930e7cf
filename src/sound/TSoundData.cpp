#include "sound/TSoundData.h"

#include "core/File.h"
#include "core/Log.h"
#include "core/ReadWholeFile.h"
#include "sound/FloatToPcm16.h"
#include "sound/OggInput.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>

namespace {

// Sounds up to this long, loaded in memory, are decoded whole.
constexpr double kLongestDecodedSeconds = 2.0;

int WidestLinkChannels(OggVorbis_File* decoder) {
    int widest = 0;
    const long links = ov_streams(decoder);
    for (long link = 0; link < links; ++link) {
        const vorbis_info* info = ov_info(decoder, static_cast<int>(link));
        if (info) widest = std::max(widest, info->channels);
    }
    return widest;
}

}  // namespace

int ReadPcm(OggVorbis_File* decoder, uint8_t* destination, int bytes, bool& damaged) {
    damaged = false;
    // A read can run on into the next link of a chained stream, which may have more channels:
    // asking for no more frames than the widest link fits keeps every read inside the room.
    const int widestFrame = WidestLinkChannels(decoder) * 2;
    if (widestFrame <= 0) return 0;
    int done = 0;
    while (bytes - done >= widestFrame) {
        // Floats converted here rather than the decoder's own 16-bit output: the same samples,
        // several at a time.
        float** channels = nullptr;
        int section = 0;
        long frames = ov_read_float(decoder, &channels, (bytes - done) / widestFrame, &section);
        if (frames == 0) return done;
        const vorbis_info* link = ov_info(decoder, -1);
        if (frames < 0 || !link || frames * link->channels * 2 > bytes - done) {
            // A hole or damaged packet: what came before is kept and the sound ends here.
            damaged = true;
            return done;
        }
        FloatToPcm16(channels, link->channels, frames, destination + done);
        done += static_cast<int>(frames) * link->channels * 2;
    }
    // Room for less than a frame of the widest link but maybe for some of a narrower one (only
    // chained streams whose links differ): the decoder's own output fills it exactly.
    while (done < bytes) {
        int section = 0;
        long got = ov_read(decoder, reinterpret_cast<char*>(destination + done), bytes - done, 0, 2, 1, &section);
        if (got <= 0) {
            damaged = got < 0 && got != OV_EINVAL;  // OV_EINVAL: not room for one frame
            break;
        }
        done += static_cast<int>(got);
    }
    return done;
}

void TOggDecoderCloser::operator()(OggVorbis_File* decoder) const {
    ov_clear(decoder);
    delete decoder;
}

TSoundData::TSoundData() = default;

TSoundData::~TSoundData() { CloseDecoder(); }

void TSoundData::CloseDecoder() {
    // The decoder before the copy in memory it reads.
    mDecoder.reset();
    mSeekBudget = nullptr;
    mMemoryCopy.reset();
    mFileSource.reset();
}

bool TSoundData::SeekDecoderToFrame(int64_t frame) {
    if (!mDecoder || mSeeksRanAway) return false;
    mSeekBudget->seeksLeft = kOggSeeksPerOperation;
    return AfterSeek(ov_pcm_seek(mDecoder.get(), frame) == 0);
}

bool TSoundData::SeekDecoderToSeconds(double seconds) {
    if (!mDecoder || mSeeksRanAway) return false;
    mSeekBudget->seeksLeft = kOggSeeksPerOperation;
    return AfterSeek(ov_time_seek(mDecoder.get(), seconds) == 0);
}

bool TSoundData::AfterSeek(bool sought) {
    if (!sought && mSeekBudget->seeksLeft <= 0) {
        mSeeksRanAway = true;
        LogPrintf("OGG file damaged, it cannot be sought: %s", mName.CStr());
    }
    return sought;
}

bool TSoundData::LoadOgg(TFile* file, bool streamFromFile) {
    if (!file || mLoaded) {
        FileClose(file);
        return false;
    }
    // Owned plainly until it has opened: a failed open leaves nothing for ov_clear.
    auto decoder = std::make_unique<OggVorbis_File>();
    int opened;
    if (streamFromFile) {
        mFileSource = std::make_unique<TOggFile>();
        mFileSource->file = file;
        mSeekBudget = mFileSource.get();
        opened = ov_open_callbacks(mFileSource.get(), decoder.get(), nullptr, 0, OggFileCallbacks());
        // The decoder closes the file from now on only when it has opened.
        if (opened != 0) FileClose(file);
    } else {
        mMemoryCopy = std::make_unique<TOggMemFile>();
        mSeekBudget = mMemoryCopy.get();
        // A file past the file layer's limit is refused rather than copied.
        bool read = ReadWholeFile(*file, "an Ogg sound", &mMemoryCopy->data);
        FileClose(file);
        opened = read ? ov_open_callbacks(mMemoryCopy.get(), decoder.get(), nullptr, 0, OggMemoryCallbacks()) : -1;
    }
    if (opened != 0) {
        LogPrintf("OGG file could not be opened");
        mSeekBudget = nullptr;
        mMemoryCopy.reset();
        mFileSource.reset();
        return false;
    }
    mDecoder.reset(decoder.release());
    if (vorbis_info* info = ov_info(mDecoder.get(), -1)) {
        mRate = static_cast<int>(info->rate);
        mChannels = info->channels;
    }
    mSeconds = ov_time_total(mDecoder.get(), -1);
    mLoaded = true;
    // A length the decoder cannot tell (negative) is streamed as well.
    if (mSeconds > kLongestDecodedSeconds || mSeconds < 0.0 || streamFromFile) return true;
    DecodeWhole();
    return true;
}

void TSoundData::DecodeWhole() {
    double capacity = (mSeconds + 0.1f) * mChannels * mRate * 2;
    // Two seconds of any format the decoder accepts stays well below this; a header that
    // claims more is not believed.
    constexpr double kLargestDecode = 64.0 * 1024 * 1024;
    if (!(capacity >= 0.0) || capacity > kLargestDecode) capacity = 0.0;
    const int bytes = static_cast<int>(capacity);
    mPcm.assign(static_cast<size_t>(bytes) + 4, 0);
    bool damaged = false;
    mPcmBytes = ReadPcm(mDecoder.get(), mPcm.data(), bytes, damaged);
    if (damaged) LogPrintf("OGG file damaged, kept %d bytes: %s", mPcmBytes, mName.CStr());
    CloseDecoder();
}
