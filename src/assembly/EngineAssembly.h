#pragma once
// Puts the engine together: the platform reaches the subsystems above it only through the
// factories and loaders installed here, so this is the one place that knows them all. The
// program calls InstallEngineSubsystems before it starts the runner and
// ShutdownEngineSubsystems after the runner has returned.

#include "assembly/DisplaySeam.h"

// `displayBackends` chooses where frames go; empty: the main window (CreateWindowDisplayBackend).
void InstallEngineSubsystems(TDisplayBackendFactory displayBackends = {});
void ShutdownEngineSubsystems();
