// Sixteen streams playing a minute of music at once: the CPU time that decoding and mixing
// take per second of audio, beside the bare decode of the same files by oggdec. The poll step
// and the device are driven in half-second steps, as the poll thread and the output would.
#include "OggFixture.h"
#include "core/AppTime.h"
#include "os/audio/AudioTestControl.h"
#include "os/system/Time.h"
#include "sound/TSound.h"
#include "sound/TSoundData.h"
#include "sound/TSoundManager.h"
#include "sound/TSoundStream.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kStreams = 16;
constexpr double kSeconds = 60.0;

// The files on disk, made once and kept between runs (encoding takes longer than playing).
const std::vector<std::string>& MusicFiles() {
    static std::vector<std::string> files = [] {
        std::filesystem::path folder = std::filesystem::temp_directory_path() / "tessavale-bench-sound-v1";
        std::filesystem::create_directories(folder);
        std::vector<std::string> names;
        for (int i = 0; i < kStreams; ++i) {
            TOggTone tone{.seconds = kSeconds,
                          .channels = i % 2 ? 1 : 2,
                          .rate = i % 2 ? 22050 : 44100,
                          .frequency = 220.0f + 40.0f * i,
                          .quality = 0.4f,
                          .noise = 0.05f};
            std::filesystem::path path = folder / ("music" + std::to_string(i) + ".ogg");
            if (!std::filesystem::exists(path)) {
                std::vector<uint8_t> bytes = EncodeOgg(tone);
                std::filesystem::path part = path;
                part += ".part";
                std::ofstream(part, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                std::filesystem::rename(part, path);
            }
            names.push_back(path.string());
        }
        return names;
    }();
    return files;
}

double ProcessCpuMs() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double ChildrenCpuMs() {
    rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

void Report(benchmark::State& state, double cpuMs) {
    state.SetIterationTime(cpuMs / 1e3);
    state.counters["cpu_ms_per_audio_s"] = cpuMs / kSeconds;
}

std::atomic<uint32_t> gFakeNow{0};
uint32_t FakeNow() { return gFakeNow.load(); }

// The reference: oggdec decoding each file to nothing.
void BM_OggdecSixteenFiles(benchmark::State& state) {
    const auto& files = MusicFiles();
    for (auto _ : state) {
        double before = ChildrenCpuMs();
        for (const std::string& file : files) {
            std::string command = "oggdec -Q -o /dev/null '" + file + "'";
            if (std::system(command.c_str()) != 0) state.SkipWithError("oggdec failed");
        }
        Report(state, ChildrenCpuMs() - before);
    }
}

// Our decode alone: each file streamed through the file layer and read to its end.
void BM_DecodeSixteenFiles(benchmark::State& state) {
    const auto& files = MusicFiles();
    std::vector<uint8_t> chunk(88200);
    for (auto _ : state) {
        double before = ProcessCpuMs();
        for (const std::string& file : files) {
            std::shared_ptr<TSound> sound = TSound::Get(("::" + file).c_str(), false, 1001);
            if (!sound) {
                state.SkipWithError("load failed");
                break;
            }
            bool damaged = false;
            while (ReadPcm(sound->GetData()->mDecoder.get(), chunk.data(), static_cast<int>(chunk.size()), damaged) >
                   0) {}
        }
        Report(state, ProcessCpuMs() - before);
    }
}

// Sixteen streams refilled by the poll step, their buffers moved on by the device: mixed into
// output as the real device does, or (without mixing) only moved on, which leaves the cost of
// the streams' own machinery beside the bare decode.
void RunSixteenStreams(benchmark::State& state, bool mix) {
    const auto& files = MusicFiles();
    os::SetTimeSource(&FakeNow);
    std::vector<int16_t> out(22050 * 2);
    for (auto _ : state) {
        gFakeNow = 0;
        ResetAppTime();
        TSoundManagerConfig config;
        config.openDevice = [](std::unique_ptr<os::TAudioDevice>& device) {
            return os::TAudioDevice::Create(os::TAudioBackendKind::kManual, device);
        };
        config.pollThread = false;
        TSoundManager manager(config);
        manager.Init();
        SetSoundManager(&manager);
        double before = ProcessCpuMs();
        std::vector<std::shared_ptr<TSound>> sounds;
        for (const std::string& file : files) {
            sounds.push_back(TSound::Get(("::" + file).c_str(), false, 1001));
            if (!sounds.back() || !sounds.back()->Play(false)) state.SkipWithError("play failed");
        }
        std::vector<os::TAudioBuffer*> buffers;
        for (const auto& sound : sounds)
            for (const auto& instance : sound->GetData()->mInstances)
                buffers.push_back(instance->GetStream()->GetBuffer());
        for (int step = 0; step < kSeconds * 2; ++step) {
            if (mix) {
                os::TAudioTestControl::Render(*manager.GetDevice(), out.data(), 22050);
                benchmark::DoNotOptimize(out.data());
            } else {
                for (os::TAudioBuffer* buffer : buffers) {
                    os::TAudioFormat format;
                    buffer->GetFormat(&format);
                    os::TAudioTestControl::Advance(*buffer, format.bytesPerSecond / 2);
                }
            }
            gFakeNow += 501;
            manager.Update();
        }
        Report(state, ProcessCpuMs() - before);
        sounds.clear();
        SetSoundManager(nullptr);
    }
    os::SetTimeSource(nullptr);
}

void BM_StreamSixteenWithoutMixing(benchmark::State& state) { RunSixteenStreams(state, false); }
void BM_DecodeAndMixSixteenStreams(benchmark::State& state) { RunSixteenStreams(state, true); }

BENCHMARK(BM_OggdecSixteenFiles)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSixteenFiles)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamSixteenWithoutMixing)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndMixSixteenStreams)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace
