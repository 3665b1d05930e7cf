#pragma once
// The display layer: what the engine's graphics code includes.
//
// Start-up makes one TDisplaySystem on a backend: TSdlBackend (the game window) or
// TMemoryBackend (tests, tools). From it come TDirectDraw objects (cooperative level, modes,
// surfaces, video memory, restoring), from those TDirect3D (devices, z-buffer formats) and
// TDevice (states, transforms, viewport, drawing). Everything reports TResult codes; the
// ones callers branch on are kDisplayErr* constants in DisplayTypes.h.
//
// Threads: any thread may lock and blit surfaces (each surface guards itself); frames reach
// the screen only on the thread that made the system, so changes other threads make to the
// primary surface are shown by PresentPending on that thread.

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
