/*
 * Registers the creators of the engine's subsystems and the asset loaders at start, and waits for
 * leftover web requests at the end.
 */
#include "assembly/EngineAssembly.h"

#include "assembly/FontDrawerSeam.h"
#include "assembly/SoundSeam.h"
#include "assembly/WindowManagerSeam.h"
#include "graphics/TModel.h"
#include "graphics/TTexture.h"
#include "hiscore/TSimpleHttp.h"
#include "app/AppSeams.h"
#include "sound/TSound.h"

void InstallEngineSubsystems(TDisplayBackendFactory displayBackends) {
    // Starting from the current set keeps the factories that are not replaced here.
    TPlatformFactories factories = GetPlatformFactories();
    factories.windowManager = &CreateWindowManagerSeam;
    factories.soundManager = &CreateSoundSeam;
    if (!displayBackends) displayBackends = &CreateWindowDisplayBackend;
    // The lambda holds its own copy of the backend choice, because it is called after this
    // function has returned.
    factories.display = [displayBackends] { return CreateDisplaySeam(displayBackends); };
    factories.fontDrawer = &CreateFontDrawerSeam;
    SetPlatformFactories(std::move(factories));
    RegisterTextureLoader();
    RegisterModelLoader();
    RegisterSoundAssetLoader();
}

void ShutdownEngineSubsystems() {
    // Requests the game let go of may still be finishing on their worker threads.
    TSimpleHttp::WaitForReleasedRequests();
}
