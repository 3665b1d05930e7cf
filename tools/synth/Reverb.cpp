/*
 * Feeds each side through eight damped combs in parallel and then four all-passes in series,
 * adding the result to what the output buffer already holds. RunSide builds its filters anew, so
 * no echo carries over between calls. AddReverb runs it once per side, the left on a second
 * thread.
 */
#include "Reverb.h"

#include <cstddef>
#include <thread>

namespace {

// Delay lengths in samples at 44.1 kHz, chosen mutually prime so the echoes do not line up.
constexpr int kCombLengths[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int kAllPassLengths[] = {556, 441, 341, 225};
constexpr int kRightSpread = 23;

class TComb {
public:
    // The length must be at least 1, since Process reads the line before anything else.
    TComb(int length, float feedback, float damping)
        : mLine(static_cast<size_t>(length)), mFeedback(feedback), mDamping(damping) {}
    float Process(float input) {
        const float output = mLine[mAt];
        // Smooths the signal on its way back into the line, so high tones fade sooner than low
        // ones.
        mStore = output * (1.0f - mDamping) + mStore * mDamping;
        mLine[mAt] = input + mStore * mFeedback;
        if (++mAt == mLine.size()) mAt = 0;
        return output;
    }

private:
    std::vector<float> mLine;
    size_t mAt = 0;
    float mFeedback, mDamping, mStore = 0;
};

class TAllPass {
public:
    explicit TAllPass(int length) : mLine(static_cast<size_t>(length)) {}
    float Process(float input) {
        const float delayed = mLine[mAt];
        mLine[mAt] = input + delayed * 0.5f;
        if (++mAt == mLine.size()) mAt = 0;
        return delayed - input;
    }

private:
    std::vector<float> mLine;
    size_t mAt = 0;
};

void RunSide(const std::vector<float>& input, int spread, float size, float damping, int rate,
             std::vector<float>& out) {
    // Keeps the delay times the same at other rates: 1116 samples become 1214 at 48 kHz.
    const double scale = rate / 44100.0;
    // Runs from 0.7 at size 0 to 0.98 at size 1; staying below 1 makes the echoes die away.
    const float feedback = 0.7f + 0.28f * size;
    std::vector<TComb> combs;
    for (int length : kCombLengths)
        combs.emplace_back(static_cast<int>((length + spread) * scale), feedback, damping * 0.4f);
    std::vector<TAllPass> passes;
    for (int length : kAllPassLengths) passes.emplace_back(static_cast<int>((length + spread) * scale));
    for (size_t i = 0; i < input.size(); ++i) {
        const float in = input[i] * 0.015f;
        float sum = 0;
        for (TComb& comb : combs) sum += comb.Process(in);
        for (TAllPass& pass : passes) sum = pass.Process(sum);
        out[i] += sum * 3.0f;
    }
}

}  // namespace

void AddReverb(const std::vector<float>& inputLeft, const std::vector<float>& inputRight, float size, float damping,
               int rate, std::vector<float>& left, std::vector<float>& right) {
    // The two sides share nothing, so they run at once.
    std::thread leftSide([&] { RunSide(inputLeft, 0, size, damping, rate, left); });
    RunSide(inputRight, kRightSpread, size, damping, rate, right);
    // The thread holds references to the caller's buffers, so it must end before the return.
    leftSide.join();
}
