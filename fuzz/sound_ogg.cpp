// Sound files come from packs and folders that anyone can change: whatever the bytes, loading
// and playing them must end in sound, silence or a log line, never in a bad read or write.
// The input is used twice: as a whole file, and as damage (a cut and byte patches) applied to
// a real Ogg Vorbis file, which reaches the decoder's deeper paths.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "OggFixture.h"
#include "core/File.h"
#include "core/FileMap.h"
#include "sound/TMemSpooler.h"
#include "sound/TSoundData.h"

namespace {

const std::vector<uint8_t>& RealFile() {
    static const std::vector<uint8_t> file = EncodeOgg({.seconds = 2.5, .channels = 2, .rate = 22050, .noise = 0.05f});
    return file;
}

std::vector<uint8_t> Damaged(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file = RealFile();
    if (size < 2) return file;
    size_t keep = file.size() * (static_cast<size_t>(data[0]) + 1) / 256;
    file.resize(keep);
    for (size_t i = 1; i + 2 < size && !file.empty(); i += 3) {
        size_t at = (static_cast<size_t>(data[i]) << 8 | data[i + 1]) * 7 % file.size();
        file[at] = data[i + 2];
    }
    return file;
}

void LoadAndPlay(const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) return;
    RegisterMemoryFile("fuzz.ogg", bytes.data(), bytes.size());
    for (bool streamed : {false, true}) {
        auto data = std::make_shared<TSoundData>();
        if (!data->LoadOgg(FileOpen("fuzz.ogg", kFileReadBinary), streamed)) continue;
        TMemSpooler spooler(data);
        std::vector<uint8_t> half(44100);
        for (int fill = 0; fill < 4; ++fill) {
            uint32_t written = 0;
            spooler.Fill(static_cast<uint32_t>(half.size()), half.data(), written, fill % 2 == 1);
        }
        spooler.Seek(1.0);
        uint32_t written = 0;
        spooler.Fill(1000, half.data(), written, false);
    }
    RegisterMemoryFile("fuzz.ogg", nullptr, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LoadAndPlay(std::vector<uint8_t>(data, data + size));
    LoadAndPlay(Damaged(data, size));
    return 0;
}
