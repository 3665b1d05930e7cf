// Any bytes as an ".anm" animation file: the reader must refuse counts and lengths the file
// cannot hold, never read outside the input and never allocate without bound.
#include "core/FileMap.h"
#include "core/Log.h"
#include "graphics/TAnimationData.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // In the temporary folder, which is the replay's own under the test build.
    SetLogFolder(
        (std::filesystem::temp_directory_path() / ("tessavale-fuzz-anm-" + std::to_string(::getpid()))).c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegisterMemoryFile(TString("fuzz.anm"), data, size);
    TAnimationData animation(TString("fuzz.anm"));
    if (animation.Load(TString(), TString())) {
        TFrameDraw plan;
        TRect source(-5, -5, 5, 5);
        for (int frame = 0; frame < animation.GetFrameCount(); ++frame) {
            animation.SetCurrentFrame(frame);
            animation.PlanFrameDraw(false, true, true, &source, &plan);
        }
    }
    return 0;
}
