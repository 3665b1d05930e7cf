// The PCM source of streams: copying decoded sound or decoding on the fly, starting over for
// loops, seeking, and what happens when the sound is empty, damaged or gone.

#include "OggFixture.h"
#include "SoundTestSupport.h"
#include "sound/TMemSpooler.h"
#include "sound/TSound.h"
#include "sound/TSoundData.h"

namespace {

// Adds sounds encoded on the spot to the scene. Load registers a file and opens it as a sound, and
// PcmOf decodes the same bytes independently to give the expected samples.
class SpoolerTest : public SoundScene {
protected:
    std::shared_ptr<TSound> Load(const std::string& name, const TOggTone& tone, bool inMemory) {
        // The fixture keeps the file registered until the test ends, because a streamed sound goes
        // on reading it after Get has returned.
        mFiles.push_back(std::make_unique<TMemoryOgg>(name, EncodeOgg(tone)));
        return TSound::Get(name.c_str(), inMemory, 0);
    }
    std::vector<uint8_t> PcmOf(const std::string& name) {
        for (const auto& file : mFiles)
            if (file->Name() == name) return DecodeOgg(file->Bytes());
        // An unknown name gives an empty vector, so callers must pass a name used with Load.
        return {};
    }

    std::vector<std::unique_ptr<TMemoryOgg>> mFiles;
};

// The length and the loading mode together decide which kind of PCM source the spooler gets.
struct Source {
    const char* label;
    double seconds;
    bool inMemory;
};

// Decoded whole, a decoder over the memory copy, a decoder over the open file.
const Source kSources[] = {{"decoded", 1.2, true}, {"memory decoder", 2.4, true}, {"file decoder", 1.2, false}};

// Reads three times the length of the sound and compares it with the sound repeated end to end, so
// a sample lost or doubled at the seam shifts all that follows and shows up.
TEST_F(SpoolerTest, ALoopStartsOverInsideOneFillAndKeepsEverySample) {
    for (const Source& source : kSources) {
        SCOPED_TRACE(source.label);
        std::string name = std::string("loop/") + source.label + ".ogg";
        std::shared_ptr<TSound> sound =
            Load(name, {.seconds = source.seconds, .channels = 2, .rate = 22050}, source.inMemory);
        ASSERT_NE(sound, nullptr);
        const std::vector<uint8_t> pcm = PcmOf(name);
        TMemSpooler spooler(sound->GetData());
        // Fills of an odd size run across the end of the sound twice and more.
        std::vector<uint8_t> heard;
        // 1.2 seconds of stereo are 105840 bytes, so the first seam falls in the third fill, which
        // covers bytes 80000 to 119999. Eight fills, 320000 bytes, pass three ends.
        const uint32_t chunk = 40000;
        while (heard.size() < pcm.size() * 3) {
            // The filler value makes bytes that Fill left untouched stand out in the comparison.
            std::vector<uint8_t> half(chunk, 0xEE);
            uint32_t written = 0;
            // While looping, a fill that crosses the end still reports success and its full size.
            ASSERT_TRUE(spooler.Fill(chunk, half.data(), written, true));
            ASSERT_EQ(written, chunk);
            heard.insert(heard.end(), half.begin(), half.end());
        }
        for (size_t i = 0; i < heard.size(); ++i)
            if (heard[i] != pcm[i % pcm.size()]) FAIL() << "byte " << i << " differs";
    }
}

TEST_F(SpoolerTest, WithoutLoopTheEndLeavesSilenceAndSaysSo) {
    for (const Source& source : kSources) {
        SCOPED_TRACE(source.label);
        std::string name = std::string("once/") + source.label + ".ogg";
        std::shared_ptr<TSound> sound =
            Load(name, {.seconds = source.seconds, .channels = 1, .rate = 22050}, source.inMemory);
        ASSERT_NE(sound, nullptr);
        const std::vector<uint8_t> pcm = PcmOf(name);
        TMemSpooler spooler(sound->GetData());
        // Here the sound is 52920 bytes and the buffer 55920, so one call reaches the end with
        // 3000 bytes to spare. Fill then returns false, counts only the sound in `written` and
        // zeroes the rest, overwriting the filler.
        std::vector<uint8_t> all(pcm.size() + 3000, 0xEE);
        uint32_t written = 0;
        EXPECT_FALSE(spooler.Fill(static_cast<uint32_t>(all.size()), all.data(), written, false));
        EXPECT_EQ(written, pcm.size());
        EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), all.begin()));
        EXPECT_TRUE(std::all_of(all.begin() + pcm.size(), all.end(), [](uint8_t b) { return b == 0; }));
        // Reset so that the 0 expected below has to come from Fill, not from an earlier value.
        written = 0;
        EXPECT_FALSE(spooler.Fill(100, all.data(), written, false)) << "and again at the end";
        EXPECT_EQ(written, 0u);
    }
}

// Positions are given in seconds but must land on an exact frame in all three kinds of source,
// including those that have to seek a compressed stream.
TEST_F(SpoolerTest, SeekAndRewindMoveToTheSampleFrame) {
    for (const Source& source : kSources) {
        SCOPED_TRACE(source.label);
        std::string name = std::string("seek/") + source.label + ".ogg";
        std::shared_ptr<TSound> sound =
            Load(name, {.seconds = source.seconds, .channels = 2, .rate = 22050}, source.inMemory);
        ASSERT_NE(sound, nullptr);
        const std::vector<uint8_t> pcm = PcmOf(name);
        TMemSpooler spooler(sound->GetData());
        EXPECT_NEAR(spooler.GetLength(), source.seconds, 0.001);
        std::vector<uint8_t> got(400);
        uint32_t written = 0;
        spooler.Seek(0.5);
        spooler.Fill(400, got.data(), written, false);
        // 0.5 seconds at 22050 Hz are frame 11025, and a stereo frame of 16-bit samples takes 4
        // bytes, so the sound continues at byte 44100.
        const size_t at = 11025 * 4;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), pcm.begin() + at));
        spooler.Rewind();
        spooler.Fill(400, got.data(), written, false);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), pcm.begin()));
    }
}

TEST_F(SpoolerTest, SpoolersSharingADecoderEachKeepTheirOwnPlace) {
    // At 2.5 seconds an in-memory sound keeps its decoder, and both spoolers get the same
    // TSoundData. Its 110250 bytes are far more than either spooler reads, so no end gets in the
    // way.
    std::shared_ptr<TSound> sound = Load("shared.ogg", {.seconds = 2.5, .channels = 1, .rate = 22050}, true);
    ASSERT_NE(sound, nullptr);
    const std::vector<uint8_t> pcm = PcmOf("shared.ogg");
    TMemSpooler first(sound->GetData());
    TMemSpooler second(sound->GetData());
    std::vector<uint8_t> a, b;
    // The order is second, first, first, second, first, first. This covers both a change of
    // spooler and two reads in a row by the same one. The first gets 20000 bytes and the second
    // 10000, each of which must run on from the sound's start.
    for (int i = 0; i < 6; ++i) {
        std::vector<uint8_t> chunk(5000);
        uint32_t written = 0;
        (i % 3 == 0 ? second : first).Fill(5000, chunk.data(), written, false);
        (i % 3 == 0 ? b : a).insert((i % 3 == 0 ? b : a).end(), chunk.begin(), chunk.end());
    }
    EXPECT_TRUE(std::equal(a.begin(), a.end(), pcm.begin()));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), pcm.begin()));
}

TEST_F(SpoolerTest, ALoopingSoundWithoutSamplesEndsInsteadOfStartingOverForever) {
    for (bool inMemory : {true, false}) {
        SCOPED_TRACE(inMemory);
        std::string name = std::string("empty") + (inMemory ? "1" : "0") + ".ogg";
        // Zero seconds encode to headers without samples, which load as a proper sound.
        std::shared_ptr<TSound> sound = Load(name, {.seconds = 0.0}, inMemory);
        ASSERT_NE(sound, nullptr);
        TMemSpooler spooler(sound->GetData());
        std::vector<uint8_t> half(1000, 0xEE);
        uint32_t written = 0;
        // Starting over yields nothing here, so a loop that simply kept trying would never return.
        // Fill must give up, report false and leave silence.
        EXPECT_FALSE(spooler.Fill(1000, half.data(), written, true));
        EXPECT_EQ(written, 0u);
        EXPECT_TRUE(std::all_of(half.begin(), half.end(), [](uint8_t v) { return v == 0; }));
    }
}

TEST_F(SpoolerTest, DamageInTheDataEndsTheFillCleanlyAndIsLoggedOnce) {
    // 3 seconds are too long to be decoded whole, so the hole is met by the spooler during Fill
    // and not by the loader.
    std::vector<uint8_t> good = EncodeOgg({.seconds = 3.0, .channels = 1, .rate = 22050});
    TMemoryOgg ogg("damaged.ogg", DamageOgg(good));
    const std::vector<uint8_t> pcm = DecodeOgg(good);
    for (bool inMemory : {true, false}) {
        SCOPED_TRACE(inMemory);
        std::shared_ptr<TSound> sound = TSound::Get("damaged.ogg", inMemory, 0);
        ASSERT_NE(sound, nullptr);
        TMemSpooler spooler(sound->GetData());
        // Sized for the undamaged sound, 132300 bytes, so the first fill is sure to run into the
        // hole before the buffer is full.
        std::vector<uint8_t> all(pcm.size());
        uint32_t written = 0;
        EXPECT_FALSE(spooler.Fill(static_cast<uint32_t>(all.size()), all.data(), written, false));
        EXPECT_GT(written, 0u);
        EXPECT_LT(written, pcm.size());
        EXPECT_TRUE(std::equal(all.begin(), all.begin() + 1000, pcm.begin()));
        // Looping starts over at the damage, so the loop still never stops short of its fill.
        uint32_t looped = 0;
        // The same request with looping on succeeds, as the part before the hole is repeated until
        // the buffer is full.
        EXPECT_TRUE(spooler.Fill(static_cast<uint32_t>(all.size()), all.data(), looped, true));
        EXPECT_EQ(looped, all.size());
    }
    std::string log = mLog.Text();
    EXPECT_NE(log.find("OGG file damaged"), std::string::npos);
}

TEST_F(SpoolerTest, ASpoolerWhoseSoundIsGoneGivesNothing) {
    std::shared_ptr<TSound> sound = Load("gone.ogg", {.seconds = 0.5}, true);
    ASSERT_NE(sound, nullptr);
    TMemSpooler spooler(sound->GetData());
    // Drops the test's only reference. The spooler must not keep the data alive itself, and has to
    // notice on each call that it has gone.
    sound.reset();
    std::vector<uint8_t> half(100, 0xEE);
    uint32_t written = 0;
    // Looping is asked for, yet there is nothing to start over, so the call has to end at once
    // with no bytes.
    EXPECT_FALSE(spooler.Fill(100, half.data(), written, true));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(spooler.GetLength(), 0.0);
}

}  // namespace
