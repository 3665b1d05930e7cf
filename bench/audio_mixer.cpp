// Cost of one audio callback's mixing pass: the real output mixes 256 frames every ~6 ms on
// its audio thread while holding the audio core's lock, so this must stay far below that.
#include "os/audio/AudioDevice.h"
#include "os/audio/AudioTestControl.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace os;

void MixPass(benchmark::State& state, uint32_t bufferRate, uint16_t bufferChannels) {
    std::unique_ptr<TAudioDevice> device;
    TAudioDevice::Create(TAudioBackendKind::kManual, device);
    const TAudioFormat format = MakePcmFormat(bufferChannels, bufferRate, 16);
    std::vector<std::unique_ptr<TAudioBuffer>> buffers(state.range(0));
    for (auto& buffer : buffers) {
        TAudioBufferDesc desc;
        desc.flags = kAudioBufferCtrlVolume;
        desc.bufferBytes = format.bytesPerSecond * 2;
        desc.format = &format;
        device->CreateBuffer(desc, buffer);
        buffer->SetVolume(-300);
        buffer->Play(kAudioPlayLooping);
    }
    std::vector<int16_t> out(256 * 2);
    for (auto _ : state) {
        TAudioTestControl::Render(*device, out.data(), 256);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 256 * state.range(0));
}

void BM_MixStereo44100(benchmark::State& state) { MixPass(state, 44100, 2); }
void BM_MixMono22050Resampled(benchmark::State& state) { MixPass(state, 22050, 1); }

BENCHMARK(BM_MixStereo44100)->Arg(1)->Arg(8);
BENCHMARK(BM_MixMono22050Resampled)->Arg(1)->Arg(8);

}  // namespace
