#pragma once
// The display layer: what the engine's graphics code includes.

#include "os/display/Backend.h"
#include "os/display/Device.h"
#include "os/display/Direct3D.h"
#include "os/display/DirectDraw.h"
#include "os/display/DisplaySystem.h"
#include "os/display/DisplayTypes.h"
#include "os/display/Faults.h"
#include "os/display/MemoryBackend.h"
#include "os/display/PixelFormat.h"
#include "os/display/SdlBackend.h"
#include "os/display/Surface.h"
#include "os/display/TextureHelpers.h"
