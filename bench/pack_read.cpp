// Reading every entry of a generated 50 MB pack through TFile, beside plain POSIX read() of
// the same file: the pack's cost over the kernel copying the bytes.
#include "core/File.h"
#include "core/FileLayerLock.h"
#include "core/FileMap.h"
#include "core/FlatFilePack.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kEntries = 200;
constexpr size_t kEntrySize = 256 * 1024;  // 200 x 256 KB = 50 MB

void PutU32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Builds the pack once, loads it, and removes the file at exit (the mapping stays valid).
struct TPackFixture {
    std::string path = "/tmp/tessavale-bench-" + std::to_string(::getpid()) + ".qmp";
    std::vector<TString> names;
    size_t bytes = 0;

    TPackFixture() {
        std::string index = "QMPK";
        PutU32(&index, kEntries);
        size_t indexSize = 8;
        for (int i = 0; i < kEntries; ++i) indexSize += 1 + std::to_string(i).size() + 9 + 8;
        for (int i = 0; i < kEntries; ++i) {
            std::string name = "data/" + std::to_string(i) + ".bin";
            index.push_back(static_cast<char>(name.size()));
            index += name;
            PutU32(&index, static_cast<uint32_t>(indexSize + i * kEntrySize));
            PutU32(&index, static_cast<uint32_t>(kEntrySize));
            names.push_back(TString(name.c_str()));
        }
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(index.data(), 1, index.size(), out);
        std::vector<char> block(kEntrySize);
        for (int i = 0; i < kEntries; ++i) {
            for (size_t j = 0; j < kEntrySize; ++j) block[j] = static_cast<char>((i * 31 + j) & 0xFF);
            std::fwrite(block.data(), 1, block.size(), out);
        }
        std::fclose(out);
        bytes = kEntries * kEntrySize;
        LoadFlatFilePack(gFileMap, TString(("::" + path).c_str()));
    }
    ~TPackFixture() { std::remove(path.c_str()); }
};

TPackFixture& Pack() {
    static TPackFixture fixture;
    return fixture;
}

void BM_PackReadEveryEntry(benchmark::State& state) {
    TPackFixture& pack = Pack();
    std::vector<char> buffer(kEntrySize);
    for (auto _ : state) {
        for (const TString& name : pack.names) {
            TFile file;
            file.Open(name, kFileReadBinary);
            benchmark::DoNotOptimize(file.Read(buffer.data(), static_cast<int>(buffer.size())));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pack.bytes));
}
BENCHMARK(BM_PackReadEveryEntry)->Unit(benchmark::kMillisecond);

// Reference: the same bytes through read(2), in the same block size.
void BM_PosixRead(benchmark::State& state) {
    TPackFixture& pack = Pack();
    std::vector<char> buffer(kEntrySize);
    for (auto _ : state) {
        int fd = ::open(pack.path.c_str(), O_RDONLY);
        while (::read(fd, buffer.data(), buffer.size()) > 0) {}
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pack.bytes));
}
BENCHMARK(BM_PosixRead)->Unit(benchmark::kMillisecond);

}  // namespace
