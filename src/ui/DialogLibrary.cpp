/*
 * Loads and runs the built-in chunk in one call; a failure ends in the log and is not returned.
 */
#include "ui/DialogLibrary.h"

#include "core/Log.h"
#include "script/lua/lauxlib.h"

void RunDialogLibrary(lua_State* state) {
    const int status =
        lua_dobuffer(state, reinterpret_cast<const char*>(kDialogLibraryChunk), kDialogLibraryChunkSize, "gScreenInit");
    if (status != 0) LogPrintf("The dialog library did not run (status %d)", status);
}
