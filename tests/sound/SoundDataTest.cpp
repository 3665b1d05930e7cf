// Loading sounds: asset keys and groups, decoding whole or keeping the decoder, and files that
// are missing, damaged or not Ogg Vorbis at all.

#include "OggFixture.h"
#include "SoundTestSupport.h"
#include "core/TAssetMap.h"
#include "sound/TSound.h"
#include "sound/TSoundData.h"
#include "sound/TSoundStream.h"

#include <cstring>

namespace {

class SoundDataTest : public SoundScene {};

// The key is the bare name, then 1 for in memory or 0 for streamed, then the group, joined by
// semicolons. A sound loaded both ways or in two groups is therefore cached as separate sounds.
TEST_F(SoundDataTest, GroupFromTheNameAndTheLoadingModeMakeTheAssetKey) {
    TMemoryOgg ogg("audio/music/tune.ogg", EncodeOgg({.seconds = 0.5}));
    struct Case {
        const char* name;
        bool inMemory;
        int defaultGroup;
        const char* key;
        int group;
    };
    // A group in the name wins over the default, wherever it stands among the options:
    // "?x&group=7" gives 7. Other options, such as the volume, leave the default in force and
    // don't reach the key.
    const Case cases[] = {
        {"audio/music/tune.ogg?group=1001", true, 1000, "audio/music/tune.ogg;1;1001", 1001},
        {"audio/music/tune.ogg?group=1001", false, 1000, "audio/music/tune.ogg;0;1001", 1001},
        {"audio/music/tune.ogg", true, 1000, "audio/music/tune.ogg;1;1000", 1000},
        {"audio/music/tune.ogg?volume=3", false, 0, "audio/music/tune.ogg;0;0", 0},
        {"audio/music/tune.ogg?x&group=7", true, 0, "audio/music/tune.ogg;1;7", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<TSound> sound = TSound::Get(c.name, c.inMemory, c.defaultGroup);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(TSound::Find(c.key), sound);
        EXPECT_EQ(sound->GetData()->mGroup, c.group);
        // The stored name has lost its options, so it is the plain file name.
        EXPECT_STREQ(sound->GetData()->mName.CStr(), "audio/music/tune.ogg");
        EXPECT_EQ(TSound::Get(c.name, c.inMemory, c.defaultGroup), sound) << "a second Get finds the cached sound";
    }
}

// Whether a sound is decoded whole depends on both its length and the loading mode; TSoundData
// keeps a decoder in the other cases.
TEST_F(SoundDataTest, ShortInMemorySoundsAreDecodedWholeAndLongOrStreamedOnesKeepTheirDecoder) {
    struct Case {
        TOggTone tone;
        bool inMemory;
        bool decoded;
    };
    // 1.5 seconds are decoded whole as 66150 bytes of mono and as 264600 bytes of 44100 Hz stereo,
    // while 2.5 seconds are not. The last case repeats the first one's tone but streams it, which
    // alone is enough to keep the decoder.
    const Case cases[] = {
        {{.seconds = 1.5, .channels = 1, .rate = 22050}, true, true},
        {{.seconds = 1.5, .channels = 2, .rate = 44100}, true, true},
        {{.seconds = 2.5, .channels = 2, .rate = 44100}, true, false},
        {{.seconds = 1.5, .channels = 1, .rate = 22050}, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // A new name for each case keeps a sound cached for one from answering for another.
        TMemoryOgg ogg("sfx/tone" + std::to_string(n++) + ".ogg", EncodeOgg(c.tone));
        std::shared_ptr<TSound> sound = TSound::Get(ogg.Name().c_str(), c.inMemory, 1000);
        ASSERT_NE(sound, nullptr);
        std::shared_ptr<TSoundData> data = sound->GetData();
        EXPECT_EQ(data->IsDecoded(), c.decoded);
        EXPECT_EQ(data->mRate, c.tone.rate);
        EXPECT_EQ(data->mChannels, c.tone.channels);
        EXPECT_NEAR(data->mSeconds, c.tone.seconds, 0.001);
        if (c.decoded) {
            // The library's own decoding of the same bytes is the reference, compared in length
            // first and then byte by byte.
            std::vector<uint8_t> expected = DecodeOgg(ogg.Bytes());
            ASSERT_EQ(data->mPcmBytes, static_cast<int>(expected.size()));
            EXPECT_EQ(std::memcmp(data->mPcm.data(), expected.data(), expected.size()), 0);
        }
    }
}

TEST_F(SoundDataTest, FilesThatCannotBeLoadedGiveNoSoundAndALogLine) {
    TMemoryOgg garbage("sfx/garbage.ogg", std::vector<uint8_t>(5000, 0x5A));
    std::vector<uint8_t> truncated = EncodeOgg({.seconds = 0.5});
    // The first page takes 58 bytes: 27 of fixed header, one segment length and the 30-byte
    // identification packet. Cutting at 40 leaves a proper page start with its packet broken off.
    truncated.resize(40);
    TMemoryOgg cut("sfx/cut.ogg", truncated);
    // The content is good Ogg Vorbis, so it is the name that gets this one refused.
    TMemoryOgg wav("sfx/beep.wav", EncodeOgg({.seconds = 0.2}));
    struct Case {
        const char* name;
        bool inMemory;
        const char* log;
    };
    // A null log means that the case checks only for the missing sound, not for a message.
    const Case cases[] = {
        {"sfx/missing.ogg", true, "OGG file not found: sfx/missing.ogg"},
        {"sfx/garbage.ogg", true, "OGG file could not be opened"},
        {"sfx/garbage.ogg", false, "OGG file could not be opened"},
        {"sfx/cut.ogg", true, "OGG file could not be opened"},
        {"sfx/cut.ogg", false, "OGG file could not be opened"},
        {"sfx/beep.wav", true, nullptr},
        {"", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.inMemory ? " in memory" : " streamed"));
        EXPECT_EQ(TSound::Get(c.name, c.inMemory, 0), nullptr);
        if (c.log) {
            EXPECT_TRUE(mLog.Has(c.log)) << mLog.Text();
        }
    }
}

// 1.8 seconds are short enough to be decoded whole, so the damage is met while loading. Loading
// still succeeds, with fewer bytes than the undamaged file gives.
TEST_F(SoundDataTest, ADamagedFileKeepsTheSoundBeforeTheDamage) {
    std::vector<uint8_t> good = EncodeOgg({.seconds = 1.8, .channels = 1, .rate = 22050});
    TMemoryOgg ogg("sfx/damaged.ogg", DamageOgg(good));
    std::shared_ptr<TSound> sound = TSound::Get("sfx/damaged.ogg", true, 0);
    ASSERT_NE(sound, nullptr);
    std::shared_ptr<TSoundData> data = sound->GetData();
    ASSERT_TRUE(data->IsDecoded());
    std::vector<uint8_t> full = DecodeOgg(good);
    EXPECT_GT(data->mPcmBytes, 0);
    EXPECT_LT(data->mPcmBytes, static_cast<int>(full.size()));
    // 1000 bytes are 500 mono samples, about 23 ms, which lie well before the page cut from the
    // middle.
    EXPECT_EQ(std::memcmp(data->mPcm.data(), full.data(), 1000), 0);
    EXPECT_TRUE(mLog.Has("OGG file damaged")) << mLog.Text();
}

TEST_F(SoundDataTest, AssetMapsLoadSoundsInMemoryInTheDefaultGroup) {
    TMemoryOgg ogg("sfx/boom.ogg", EncodeOgg({.seconds = 0.4}));
    RegisterSoundAssetLoader();
    // With loading on demand the map fetches a sound it doesn't hold yet through the registered
    // loader. The backslash in the name asked for becomes a slash in the key.
    TAssetMap map;
    map.SetLoadOnDemand(true);
    std::shared_ptr<TSound> sound = map.GetSound("sfx\\boom.ogg");
    // The loader slot outlives the test, so it is emptied before the ASSERT, which would leave the
    // function on failure.
    SetAssetLoader(TAssetLoaderSlot::kSound, nullptr);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(TSound::Find("sfx/boom.ogg;1;0"), sound);
    EXPECT_TRUE(sound->GetData()->IsDecoded());
    EXPECT_EQ(map.GetSound("sfx/missing.ogg"), nullptr);
}

TEST_F(SoundDataTest, PlayNeedsALoadedSoundAndASoundManager) {
    // Create gives a sound that has a key but no loaded data, which Play must refuse.
    std::shared_ptr<TSound> empty = TSound::Create("never;1;0");
    EXPECT_EQ(empty->Play(false), nullptr);
    EXPECT_TRUE(mLog.Has("Play of uninitialized sound"));

    TMemoryOgg ogg("sfx/ok.ogg", EncodeOgg({.seconds = 0.3}));
    std::shared_ptr<TSound> sound = TSound::Get("sfx/ok.ogg", true, 0);
    ASSERT_NE(sound, nullptr);
    // The manager is taken away only after loading, so that Play is the step that misses it. Once
    // it is back, the same sound plays, so the refusal left nothing behind.
    SetSoundManager(nullptr);
    EXPECT_EQ(sound->Play(false), nullptr);
    EXPECT_TRUE(mLog.Has("No Sound Manager"));
    SetSoundManager(&mManager);
    EXPECT_NE(sound->Play(false), nullptr);
}

TEST_F(SoundDataTest, ASoundOfMoreThanTwoChannelsLoadsButPlaysSilentlyByTheClock) {
    TMemoryOgg ogg("sfx/surround.ogg", EncodeOgg({.seconds = 0.5, .channels = 4, .rate = 22050}));
    std::shared_ptr<TSound> sound = TSound::Get("sfx/surround.ogg", true, 0);
    ASSERT_NE(sound, nullptr);
    std::shared_ptr<TSoundInstance> instance = sound->Play(false);
    ASSERT_NE(instance, nullptr);
    // Play still gives an instance with a stream; only the device buffer is missing. Code that
    // uses GetBuffer has to allow for null.
    ASSERT_NE(instance->GetStream(), nullptr);
    EXPECT_EQ(instance->GetStream()->GetBuffer(), nullptr);
    EXPECT_TRUE(mLog.Has("Sound buffer not created")) << mLog.Text();
    // 600 ms pass both the 500 ms between stream checks and the sound's own 500 ms, so one update
    // is enough to retire the stream.
    Poll(600);
    EXPECT_EQ(mManager.GetRetiringCount(), 1u) << "its clock has passed the sound's half second";
}

}  // namespace
