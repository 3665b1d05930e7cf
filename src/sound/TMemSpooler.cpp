/*
 * Fills a stream's buffer from sound data that it holds only weakly, locking it anew for each
 * call. Fill hands the work to FillFrom, which calls Read until the room is full or the sound is
 * over, and pads the rest with zeros. Each spooler keeps its own mPosition, which is what lets
 * several of them take turns on one decoder.
 */
#include "sound/TMemSpooler.h"

#include "core/Log.h"
#include "sound/TSoundData.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstring>

bool TMemSpooler::Fill(uint32_t bytes, uint8_t* destination, uint32_t& written, bool loop) {
    std::shared_ptr<TSoundData> data = mData.lock();
    // When the data is gone, destination and written are left untouched.
    if (!data) return false;
    uint32_t done = 0;
    bool more = FillFrom(*data, bytes, destination, done, loop);
    written += done;
    // What the sound did not fill is silence.
    std::memset(destination + done, 0, bytes - done);
    return more;
}

bool TMemSpooler::FillFrom(TSoundData& data, uint32_t bytes, uint8_t* destination, uint32_t& done, bool loop) {
    bool rewound = false;
    uint32_t sinceRewind = 0;
    // A looping sound of 100 bytes filling 250 from its start is read as 100, 100 and 50, with a
    // rewind after each of the first two reads. The next fill goes on at byte 50.
    while (true) {
        bool ended = false;
        uint32_t got = Read(data, destination + done, bytes - done, ended);
        done += got;
        sinceRewind += got;
        if (!ended) return true;
        if (!loop) return false;
        if (rewound && sinceRewind == 0) return false;
        Rewind();
        rewound = true;
        sinceRewind = 0;
        if (done == bytes) return true;
    }
}

uint32_t TMemSpooler::Read(TSoundData& data, uint8_t* destination, uint32_t bytes, bool& ended) {
    if (!data.mDecoder) {
        int64_t left = std::max<int64_t>(0, data.mPcmBytes - mPosition);
        uint32_t count = static_cast<uint32_t>(std::min<int64_t>(bytes, left));
        if (count) std::memcpy(destination, data.mPcm.data() + mPosition, count);
        mPosition += count;
        ended = count < bytes;
        return count;
    }
    // The seek is skipped when the decoder already stands at this spooler's place, the usual case
    // when nobody else has moved it.
    if (ov_pcm_tell(data.mDecoder.get()) != mPosition && !data.SeekDecoderToFrame(mPosition)) {
        ended = true;
        return 0;
    }
    bool damaged = false;
    int want = static_cast<int>(std::min<uint32_t>(bytes, INT_MAX));
    int got = ReadPcm(data.mDecoder.get(), destination, want, damaged);
    if (damaged && !mDamageLogged) {
        mDamageLogged = true;
        LogPrintf("OGG file damaged: %s", data.mName.CStr());
    }
    // The place is asked of the decoder, since mPosition counts sample frames here while got
    // counts bytes.
    mPosition = ov_pcm_tell(data.mDecoder.get());
    ended = static_cast<uint32_t>(got) < bytes;
    return static_cast<uint32_t>(got);
}

void TMemSpooler::Seek(double seconds) {
    std::shared_ptr<TSoundData> data = mData.lock();
    if (!data) return;
    if (!(seconds > 0.0)) seconds = 0.0;  // NaN as well
    // A negative length, from a decoder that cannot tell it, leads to the start.
    if (seconds > data->mSeconds) seconds = data->mSeconds > 0.0 ? data->mSeconds : 0.0;
    if (data->mDecoder) {
        // A failed seek leaves the old position in force.
        if (data->SeekDecoderToSeconds(seconds)) mPosition = ov_pcm_tell(data->mDecoder.get());
        return;
    }
    const int64_t frameBytes = static_cast<int64_t>(data->mChannels) * 2;
    double frame = seconds * data->mRate;
    // The comparison is made in double, before any conversion to an integer. Cutting to a whole
    // frame before multiplying keeps left and right in step: 22050.4 stereo frames give 22050 * 4
    // = 88200 bytes.
    int64_t offset = frame * frameBytes >= data->mPcmBytes ? data->mPcmBytes : static_cast<int64_t>(frame) * frameBytes;
    mPosition = offset;
}

double TMemSpooler::GetLength() {
    std::shared_ptr<TSoundData> data = mData.lock();
    return data ? data->mSeconds : 0.0;
}

void TMemSpooler::Rewind() {
    // The decoder is sought on the next read, since other spoolers may move it meanwhile.
    mPosition = 0;
}
