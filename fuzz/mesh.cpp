// Any bytes as a ".mesh" file: a model loads only when its counts fit the file and every index
// names a vertex.
#include "core/FileMap.h"
#include "core/Log.h"
#include "graphics/TModel.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // In the temporary folder, which is the replay's own under the test build.
    SetLogFolder(
        (std::filesystem::temp_directory_path() / ("tessavale-fuzz-mesh-" + std::to_string(::getpid()))).c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RegisterMemoryFile(TString("fuzz.mesh"), data, size);
    TModel model;
    if (model.Load("fuzz.mesh")) {
        const TMeshData* mesh = model.GetMesh();
        for (uint16_t index : mesh->mIndices)
            if (index >= mesh->mVertexCount) std::abort();
    }
    return 0;
}
