#include "Mixdown.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include "Reverb.h"
#include "Voices.h"

namespace {

// Room for the last notes and the room's echo to die away after the song's end.
constexpr double kTailSeconds = 6.0;
// An effect ends this far below its peak, then fades out.
constexpr float kEffectEndLevel = 1e-3f;  // -60 dB
// The most a loud peak is rounded down to stay under the ceiling.
constexpr float kMaxSquashDb = 6.0f;

// Notes drawn together before they are added to the mix.
constexpr size_t kBatchSize = 64;

// Calls work(0) .. work(count - 1), spread over a few threads.
void RunInParallel(size_t count, const std::function<void(size_t)>& work) {
    const size_t threads = std::min<size_t>({4, std::max(1u, std::thread::hardware_concurrency()), count});
    std::atomic<size_t> next{0};
    auto run = [&] {
        for (size_t k; (k = next.fetch_add(1)) < count;) work(k);
    };
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t) helpers.emplace_back(run);
    run();
    for (std::thread& helper : helpers) helper.join();
}

struct TMix {
    std::vector<float> dryLeft, dryRight, wetLeft, wetRight;
};

uint32_t NoteSeed(size_t index) {
    uint32_t h = 2166136261u;
    for (int shift = 0; shift < 32; shift += 8) {
        h ^= static_cast<uint32_t>(index >> shift) & 0xFFu;
        h *= 16777619u;
    }
    return h;
}

void AddVoice(TMix& mix, const TVoiceSound& sound, size_t start, float pan, float send) {
    const size_t size = mix.dryLeft.size();
    const bool stereo = !sound.right.empty();
    // Constant power: a sound keeps its loudness wherever it is panned.
    const double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * 0.7853981633974483;
    const float gainLeft = stereo ? std::fmin(1.0f, 1.0f - pan) : static_cast<float>(std::cos(angle));
    const float gainRight = stereo ? std::fmin(1.0f, 1.0f + pan) : static_cast<float>(std::sin(angle));
    for (size_t i = 0; i < sound.left.size() && start + i < size; ++i) {
        const float left = sound.left[i] * gainLeft;
        const float right = (stereo ? sound.right[i] : sound.left[i]) * gainRight;
        mix.dryLeft[start + i] += left;
        mix.dryRight[start + i] += right;
        mix.wetLeft[start + i] += left * send;
        mix.wetRight[start + i] += right * send;
    }
}

// What rang past the end is added back at the start, so the last sample leads into the first
// as it would if the song went round again (the mix is linear, so this is exact).
void FoldLoop(std::vector<float>& samples, size_t length) {
    for (size_t i = length; i < samples.size(); ++i) samples[i % length] += samples[i];
    samples.resize(length);
}

// Cuts the silence after the last sound and fades both ends, so an effect starts and stops
// without a click.
void TrimEffect(TPcm& pcm) {
    float peak = 0;
    for (const auto& channel : pcm.channels) {
        for (float value : channel) peak = std::fmax(peak, std::fabs(value));
    }
    size_t end = 0;
    for (const auto& channel : pcm.channels) {
        for (size_t i = channel.size(); i-- > 0;) {
            if (std::fabs(channel[i]) > peak * kEffectEndLevel) {
                end = std::max(end, i + 1);
                break;
            }
        }
    }
    const size_t fadeOut = static_cast<size_t>(pcm.rate / 100);
    // Long enough that the encoder's smearing of a sharp strike does not reach the first sample.
    const size_t fadeIn = static_cast<size_t>(pcm.rate / 250);
    end = std::min(pcm.Frames(), end + fadeOut);
    for (auto& channel : pcm.channels) {
        channel.resize(end);
        for (size_t i = 0; i < fadeOut && i < end; ++i) channel[end - 1 - i] *= static_cast<float>(i) / fadeOut;
        for (size_t i = 0; i < fadeIn && i < end; ++i) {
            const float x = static_cast<float>(i) / fadeIn;
            channel[i] *= x * x * (3.0f - 2.0f * x);
        }
    }
}

float ToDb(double linear) { return static_cast<float>(20.0 * std::log10(std::fmax(linear, 1e-12))); }

}  // namespace

TLevels MeasureLevels(const TPcm& pcm, TScoreMode mode) {
    TLevels levels;
    const size_t frames = pcm.Frames();
    double peak = 0;
    std::vector<double> power(frames, 0.0);
    for (const auto& channel : pcm.channels) {
        for (size_t i = 0; i < frames; ++i) {
            peak = std::fmax(peak, std::fabs(channel[i]));
            power[i] += static_cast<double>(channel[i]) * channel[i] / static_cast<double>(pcm.channels.size());
        }
    }
    levels.peak = ToDb(peak);
    if (frames == 0) return levels;
    if (mode == TScoreMode::kMusic) {
        double sum = 0;
        for (double p : power) sum += p;
        levels.loudness = ToDb(std::sqrt(sum / static_cast<double>(frames)));
        return levels;
    }
    const size_t window = static_cast<size_t>(pcm.rate * 0.4);
    double sum = 0, loudest = 0;
    for (size_t i = 0; i < frames + window; ++i) {
        if (i < frames) sum += power[i];
        if (i >= window) sum -= power[i - window];
        loudest = std::fmax(loudest, sum);
    }
    levels.loudness = ToDb(std::sqrt(std::fmax(loudest, 0.0) / static_cast<double>(window)));
    return levels;
}

TPcm MixScore(const TScore& score) {
    const size_t length = static_cast<size_t>(std::llround(score.seconds * score.rate));
    const size_t size = length + static_cast<size_t>(kTailSeconds * score.rate);
    TMix mix{std::vector<float>(size), std::vector<float>(size), std::vector<float>(size), std::vector<float>(size)};
    // Notes are drawn a batch at a time on several threads, then added in score order, so the
    // sum is the same however many threads there are.
    std::vector<TVoiceSound> batch(kBatchSize);
    for (size_t first = 0; first < score.notes.size(); first += kBatchSize) {
        const size_t count = std::min(kBatchSize, score.notes.size() - first);
        RunInParallel(count, [&](size_t k) {
            const TScoreNote& note = score.notes[first + k];
            batch[k] = RenderVoice(score.instruments[static_cast<size_t>(note.instrument)], note, score.rate,
                                   NoteSeed(first + k));
        });
        for (size_t k = 0; k < count; ++k) {
            const TScoreNote& note = score.notes[first + k];
            const TInstrument& instrument = score.instruments[static_cast<size_t>(note.instrument)];
            float pan = instrument.pan;
            if (instrument.type == TVoiceType::kKit) pan += DrumPan(note.drum);
            AddVoice(mix, batch[k], static_cast<size_t>(std::llround(note.start * score.rate)), pan, instrument.reverb);
        }
    }
    AddReverb(mix.wetLeft, mix.wetRight, score.roomSize, score.roomDamping, score.rate, mix.dryLeft, mix.dryRight);

    TPcm pcm;
    pcm.rate = score.rate;
    if (score.channels == 1) {
        for (size_t i = 0; i < size; ++i) mix.dryLeft[i] = 0.5f * (mix.dryLeft[i] + mix.dryRight[i]);
        pcm.channels.push_back(std::move(mix.dryLeft));
    } else {
        pcm.channels.push_back(std::move(mix.dryLeft));
        pcm.channels.push_back(std::move(mix.dryRight));
    }
    if (score.mode == TScoreMode::kMusic) {
        for (auto& channel : pcm.channels) FoldLoop(channel, std::max<size_t>(length, 1));
    } else {
        TrimEffect(pcm);
    }
    return pcm;
}

void Normalise(TPcm& pcm, const TScore& score) {
    const TLevels levels = MeasureLevels(pcm, score.mode);
    // The loudness target, unless that would push the peaks more than kMaxSquash past the
    // ceiling; the soft knee below then rounds the peaks off under the ceiling.
    const float gain = std::fmin(score.loudness - levels.loudness, score.ceiling + kMaxSquashDb - levels.peak);
    const float factor = static_cast<float>(std::pow(10.0, gain / 20.0));
    const float ceiling = static_cast<float>(std::pow(10.0, score.ceiling / 20.0));
    const float knee = ceiling * 0.7f;
    // Sample by sample, with no memory: a seamless loop stays seamless.
    for (auto& channel : pcm.channels) {
        for (float& value : channel) {
            const float scaled = value * factor;
            const float magnitude = std::fabs(scaled);
            if (magnitude <= knee) {
                value = scaled;
                continue;
            }
            const float rounded = knee + (ceiling - knee) * std::tanh((magnitude - knee) / (ceiling - knee));
            value = std::copysign(rounded, scaled);
        }
    }
}

TPcm RenderScore(const TScore& score) {
    TPcm pcm = MixScore(score);
    Normalise(pcm, score);
    return pcm;
}
