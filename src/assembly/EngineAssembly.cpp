#include "assembly/EngineAssembly.h"

#include "assembly/SoundSeam.h"
#include "graphics/TModel.h"
#include "graphics/TTexture.h"
#include "hiscore/TSimpleHttp.h"
#include "platform/PlatformSeams.h"
#include "sound/TSound.h"

void InstallEngineSubsystems() {
    TPlatformFactories factories = GetPlatformFactories();
    factories.soundManager = &CreateSoundSeam;
    SetPlatformFactories(std::move(factories));
    RegisterTextureLoader();
    RegisterModelLoader();
    RegisterSoundAssetLoader();
}

void ShutdownEngineSubsystems() {
    // Requests the game let go of may still be finishing on their worker threads.
    TSimpleHttp::WaitForReleasedRequests();
}
