// Rendering and encoding: voices in tune and ending in silence, loops that join without a
// step, effects trimmed to silence at both ends, levels brought to target, and encoded bytes
// that are the same on every run.
#include <gtest/gtest.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Mixdown.h"
#include "OggWriter.h"
#include "ScoreParser.h"
#include "Voices.h"

namespace {

// Reports a rejected text with the parser's own line and message, then hands back an empty score.
// EXPECT is used because ASSERT needs a function returning void, so the calling test runs on and
// must check sizes before it indexes.
TScore Parsed(const std::string& text) {
    TScoreError error;
    const std::optional<TScore> score = ParseScore(text, error);
    EXPECT_TRUE(score) << "line " << error.line << ": " << error.message;
    return score.value_or(TScore{});
}

// The strongest partial between 380 and 500 Hz, where an A4's fundamental lies and its
// neighbours a semitone off would too (struck bars and blocks have partials that are no
// multiples of it, so a period search would not do).
double Fundamental(const std::vector<float>& samples, size_t from, int rate) {
    // At 44100 Hz this is about 0.19 s, and the caller must supply from + 8192 samples, as nothing
    // here checks. The window's main lobe reaches about 11 Hz to either side, so A4 stays apart
    // from its neighbours at 415 and 466 Hz.
    const size_t window = 8192;
    std::vector<double> block(window);
    // Hann window: the block fades to zero at its edges, so cutting the note there does not smear
    // energy over the frequencies being compared.
    for (size_t i = 0; i < window; ++i) block[i] = (0.5 - 0.5 * std::cos(2 * M_PI * i / window)) * samples[from + i];
    auto power = [&](double hz) {
        // The phasor turns by one step a sample instead of a sine and a cosine each.
        const double step = 2 * M_PI * hz / rate;
        const double stepRe = std::cos(step), stepIm = std::sin(step);
        double re = 0, im = 0, pRe = 1, pIm = 0;
        for (double value : block) {
            re += value * pRe;
            im += value * pIm;
            // Kept aside because the line for pIm still needs the old pRe; writing pRe first would
            // bend the rotation.
            const double next = pRe * stepRe - pIm * stepIm;
            pIm = pRe * stepIm + pIm * stepRe;
            pRe = next;
        }
        return re * re + im * im;
    };
    double best = 380;
    // Coarse pass in 1 Hz steps; on a tie the lower frequency stays.
    for (double hz = 380; hz <= 500; hz += 1) best = power(hz) > power(best) ? hz : best;
    double fine = best;
    // Fine pass in 0.05 Hz steps, within 1 Hz of the coarse peak, so the result is much finer than
    // the 1 Hz the test allows.
    for (double hz = best - 1; hz <= best + 1; hz += 0.05) fine = power(hz) > power(fine) ? hz : fine;
    return fine;
}

TEST(SynthVoices, PitchedVoicesPlayInTuneAndEndInSilence) {
    const char* types[] = {"sine", "epiano", "pluck", "pad", "bass", "lead", "marimba", "wood", "pop"};
    for (const char* type : types) {
        SCOPED_TRACE(type);
        TScore score = Parsed(std::string("tempo 60\nbeats 1\ninstrument v ") + type +
                              " decay=1\npattern a\n  v | a4:1 |\nend\nsong a\n");
        // Guards notes[0] below, since a failed parse yields a score without notes.
        ASSERT_EQ(score.notes.size(), 1u);
        const TVoiceSound sound = RenderVoice(score.instruments[0], score.notes[0], 44100, 1234);
        // Fundamental reads samples 400 to 8591, so a shorter sound has to stop the test here.
        ASSERT_GT(sound.left.size(), 8192u + 400u);
        // The first 400 samples, about 9 ms, are skipped to leave out the very start of the note.
        // A tolerance of 1 Hz at 440 is about 4 cents.
        EXPECT_NEAR(Fundamental(sound.left, 400, 44100), 440.0, 1.0);
        // Exactly zero, not merely small: a remainder would be cut off as a click where the sound
        // stops.
        EXPECT_EQ(sound.left.back(), 0.0f);
        // ASSERT stops at the first bad sample instead of reporting thousands.
        for (float value : sound.left) ASSERT_TRUE(std::isfinite(value));
    }
}

TEST(SynthVoices, EveryDrumEndsInSilence) {
    // The drums are listed by hand, so one added to TDrum is tested only once it is named here.
    for (TDrum drum :
         {TDrum::kKick, TDrum::kSnare, TDrum::kHat, TDrum::kOpenHat, TDrum::kClap, TDrum::kTom, TDrum::kShaker}) {
        SCOPED_TRACE(static_cast<int>(drum));
        const std::vector<float> sound = RenderDrum(drum, 44100, 99);
        ASSERT_FALSE(sound.empty());
        EXPECT_EQ(sound.back(), 0.0f);
        float peak = 0;
        for (float value : sound) peak = std::max(peak, std::fabs(value));
        // The lower bound catches a drum that renders as near silence. The upper one lets a raw
        // drum exceed full scale of 1.0, but not by more than a factor of two.
        EXPECT_GT(peak, 0.05f);
        EXPECT_LT(peak, 2.0f);
    }
}

// The largest step between neighbouring samples of one channel within `span` of the ends.
float LargestStepNearEnds(const std::vector<float>& channel, size_t span) {
    // The channel must hold at least span samples. With 10 samples and a span of 3 the pairs are
    // 0-1 and 1-2, then 9-8 and 8-7. The jump from the last sample to the first is left out, as
    // that is what the caller compares against this result.
    float step = 0;
    for (size_t i = 0; i + 1 < span; ++i) {
        step = std::max(step, std::fabs(channel[i + 1] - channel[i]));
        const size_t j = channel.size() - 1 - i;
        step = std::max(step, std::fabs(channel[j] - channel[j - 1]));
    }
    return step;
}

// At tempo 60 a beat is a second, so the note starts at 3.5 s and its decay and release of 2 s run
// well beyond the loop's end at 4 s.
TEST(SynthMixdown, MusicThatRingsPastTheEndComesBackAtTheStart) {
    // One long bell note struck half a second before the loop's end, nothing at its start.
    const TScore score = Parsed(
        "mode music\ntempo 60\nbeats 4\ninstrument b bell decay=2 release=2 reverb=0.5\n"
        "pattern a\n  b | r:3.5 a4:0.5 |\nend\nsong a\n");
    const TPcm pcm = MixScore(score);
    ASSERT_EQ(pcm.channels.size(), 2u);
    // Four beats give exactly 176400 frames; a tail left on the end would put the loop out of
    // time.
    ASSERT_EQ(pcm.Frames(), 4u * 44100u);
    for (const std::vector<float>& channel : pcm.channels) {
        float start = 0;
        for (size_t i = 0; i < 4410; ++i) start = std::max(start, std::fabs(channel[i]));
        EXPECT_GT(start, 0.01f);  // the ring carried over
        // The waveform need not be zero at the join, so the seam is judged against the ordinary
        // movement of the nearby 0.1 s at both ends, not against a fixed limit.
        const float seam = std::fabs(channel.front() - channel.back());
        EXPECT_LE(seam, LargestStepNearEnds(channel, 4410));
    }
}

TEST(SynthMixdown, EffectsStartAndEndInSilenceAndStopSoonAfterTheirLastSound) {
    const TScore score = Parsed(
        "mode effect\nchannels 1\ntempo 60\nbeats 0.2\nreverb 0.3 0.5\ninstrument w wood decay=0.05 reverb=0.2\n"
        "pattern a\n  w | c6:0.2 |\nend\nsong a\n");
    // RenderScore is called here where the loop test calls MixScore. The pattern lasts 0.2 s.
    TPcm pcm = RenderScore(score);
    ASSERT_EQ(pcm.channels.size(), 1u);
    const std::vector<float>& samples = pcm.channels[0];
    EXPECT_EQ(samples.front(), 0.0f);
    EXPECT_EQ(samples.back(), 0.0f);
    // Much shorter than the room's tail that was rendered behind it.
    EXPECT_LT(pcm.Frames(), static_cast<size_t>(1.0 * 44100));
    // The lower bound catches a trim that eats into the note itself.
    EXPECT_GT(pcm.Frames(), static_cast<size_t>(0.1 * 44100));
}

TEST(SynthMixdown, NormalisingMeetsTheLoudnessUnlessTheCeilingStopsIt) {
    // In the first of each pair the target is far below the ceiling, so the gain can be applied in
    // full. In the second the peaks reach the ceiling first: music aiming at -6 under a ceiling of
    // -3 has to end up quieter than -6.
    struct TCase {
        const char* mode;
        float loudness, ceiling;
        bool reachesTarget;  // the peaks stay below the soft knee
    } cases[] = {
        {"music", -30, -1, true}, {"music", -6, -3, false}, {"effect", -36, -2, true}, {"effect", -3, -6, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.loudness));
        TScore score = Parsed(std::string("mode ") + c.mode + "\ntempo 60\nbeats 2\nloudness " +
                              std::to_string(c.loudness) + "\nceiling " + std::to_string(c.ceiling) +
                              "\ninstrument p pluck\npattern a\n  p | c4 e4 |\nend\nsong a\n");
        const TPcm pcm = RenderScore(score);
        // Measured in the score's own mode, so that the figure can be compared with the target set
        // for that mode.
        const TLevels levels = MeasureLevels(pcm, score.mode);
        // Holds in both outcomes: the ceiling wins over the loudness. The 0.01 leaves room for
        // rounding.
        EXPECT_LE(levels.peak, c.ceiling + 0.01f);
        if (c.reachesTarget)
            EXPECT_NEAR(levels.loudness, c.loudness, 0.05f);
        else
            EXPECT_LT(levels.loudness, c.loudness);
    }
}

// The zeros double as the failure result, so a stream that does not open shows up as a wrong rate,
// channel count and length.
struct TDecoded {
    int rate = 0, channels = 0;
    long frames = 0;
};

// Reads the bytes back through vorbisfile, with a small cursor over the vector in place of a file.
TDecoded Decode(const std::vector<uint8_t>& bytes) {
    struct TSource {
        const std::vector<uint8_t>* bytes;
        size_t at;
    } source{&bytes, 0};
    // Zeroed, so there are no seek, tell or close functions: vorbisfile then treats the source as
    // a stream read once from front to back.
    ov_callbacks callbacks{};
    callbacks.read_func = [](void* out, size_t size, size_t count, void* data) -> size_t {
        auto* s = static_cast<TSource*>(data);
        // Clamped to what is left, so at the end this copies nothing and returns 0, which
        // vorbisfile takes as the end of the stream.
        const size_t n = std::min(size * count, s->bytes->size() - s->at);
        std::memcpy(out, s->bytes->data() + s->at, n);
        s->at += n;
        return n / size;
    };
    OggVorbis_File file;
    TDecoded decoded;
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0) return decoded;
    decoded.rate = static_cast<int>(ov_info(&file, -1)->rate);
    decoded.channels = ov_info(&file, -1)->channels;
    char buffer[8192];
    int section = 0;
    // The arguments ask for little-endian, 16-bit, signed samples, so a frame takes 2 bytes per
    // channel: 4096 bytes of stereo are 1024 frames. Zero means the end and a negative value an
    // error, and both end the loop.
    for (long got; (got = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section)) > 0;) {
        decoded.frames += got / (2 * decoded.channels);
    }
    ov_clear(&file);
    return decoded;
}

TEST(SynthOgg, TheSameSoundAndSerialGiveTheSameBytesAndTheWholeLength) {
    const TScore score = Parsed("tempo 60\nbeats 1\ninstrument v epiano\npattern a\n  v | C:1 |\nend\nsong a\n");
    const TPcm pcm = RenderScore(score);
    const std::vector<uint8_t> first = EncodeVorbis(pcm, 0.3f, 77, "test");
    // Renders the score a second time, so the renderer has to repeat itself as well as the
    // encoder.
    EXPECT_EQ(first, EncodeVorbis(RenderScore(score), 0.3f, 77, "test"));
    // Ogg stores the serial in its page headers, so another serial must change the bytes even for
    // equal sound.
    EXPECT_NE(first, EncodeVorbis(pcm, 0.3f, 78, "test"));
    const TDecoded decoded = Decode(first);
    EXPECT_EQ(decoded.rate, 44100);
    EXPECT_EQ(decoded.channels, 2);
    // Vorbis codes in blocks, so the exact length comes back only if the stream's end position is
    // written correctly.
    EXPECT_EQ(decoded.frames, static_cast<long>(pcm.Frames()));
}

TEST(SynthOgg, AFormatTheEncoderRefusesGivesNothing) {
    TPcm pcm;
    pcm.channels.assign(3, std::vector<float>(100));
    EXPECT_TRUE(EncodeVorbis(pcm, 0.3f, 1, "").empty());
    // Back to one channel, which leaves the quality as the value to refuse.
    pcm.channels.assign(1, std::vector<float>(100));
    EXPECT_TRUE(EncodeVorbis(pcm, -1.0f, 1, "").empty());
    // The quality below is a normal one again, so the refusal has to come from the rate.
    pcm.rate = 1000000;
    EXPECT_TRUE(EncodeVorbis(pcm, 0.3f, 1, "").empty());
}

}  // namespace
