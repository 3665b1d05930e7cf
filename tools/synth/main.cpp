// tessavale-synth SCORE OUTPUT.ogg
//
// Renders the score (assets/audio/README.md describes the format) and writes it as Ogg
// Vorbis. Nothing is written when the score has a fault; the fault is printed with its line.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "Mixdown.h"
#include "OggWriter.h"
#include "ScoreParser.h"

namespace {

// Each file's stream gets its own serial, fixed by its name.
uint32_t SerialFor(const std::string& name) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : name) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// Written beside the target and renamed over it, so a failed run never leaves half a file.
bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) std::filesystem::remove(temporary, error);
    return !error;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tessavale-synth SCORE OUTPUT.ogg\n");
        return 2;
    }
    const std::string scorePath = argv[1];
    std::ifstream in(scorePath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "%s: cannot be read\n", scorePath.c_str());
        return 1;
    }
    TScoreError error;
    const std::optional<TScore> score = ParseScore(text.str(), error);
    if (!score) {
        if (error.line > 0)
            std::fprintf(stderr, "%s:%d: %s\n", scorePath.c_str(), error.line, error.message.c_str());
        else
            std::fprintf(stderr, "%s: %s\n", scorePath.c_str(), error.message.c_str());
        return 1;
    }
    const TPcm pcm = RenderScore(*score);
    const std::filesystem::path output = argv[2];
    const std::vector<uint8_t> bytes =
        EncodeVorbis(pcm, score->quality, SerialFor(output.stem().string()), score->title);
    if (bytes.empty()) {
        std::fprintf(stderr, "%s: the encoder refused %d channels at %d Hz, quality %.2f\n", scorePath.c_str(),
                     score->channels, score->rate, static_cast<double>(score->quality));
        return 1;
    }
    if (!WriteFile(output, bytes)) {
        std::fprintf(stderr, "%s: cannot be written\n", output.string().c_str());
        return 1;
    }
    return 0;
}
