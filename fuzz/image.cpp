// Any bytes as a PNG and as a JPEG file: both readers must fail cleanly or deliver a picture,
// never read outside the input or their buffers, never end the process.
#include "core/FileMap.h"
#include "core/Log.h"
#include "graphics/JpegReader.h"
#include "graphics/PngReader.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace {

// Pictures of any accepted size would make each run allocate and clear up to 256 MB; the
// decoding paths are the same for smaller ones.
class TSmallImage : public TSquareImage {
public:
    bool Begin(int width, int height, bool hasAlpha) override {
        return width <= 2048 && height <= 2048 && TSquareImage::Begin(width, height, hasAlpha);
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // In the temporary folder, which is the replay's own under the test build.
    SetLogFolder(
        (std::filesystem::temp_directory_path() / ("tessavale-fuzz-image-" + std::to_string(::getpid()))).c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegisterMemoryFile(TString("fuzz.png"), data, size);
    RegisterMemoryFile(TString("fuzz.jpg"), data, size);
    TSmallImage png, jpeg;
    bool hasAlpha = false;
    LoadPngImage("fuzz.png", png, &hasAlpha);
    LoadJpegImage("fuzz.jpg", jpeg);
    return 0;
}
