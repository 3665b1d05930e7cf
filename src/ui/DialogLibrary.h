#pragma once
// The built-in dialog library (scripts/DialogLibrary.lua, compiled at build time).

#include <cstddef>

#include "script/lua/lua.h"

extern const unsigned char kDialogLibraryChunk[];
extern const std::size_t kDialogLibraryChunkSize;

// Runs the library in the state under the chunk name "gScreenInit"; failures are logged.
void RunDialogLibrary(lua_State* state);
