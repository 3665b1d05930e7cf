/*
 * Answers both questions from the interpreter's own call records and counters.
 */
#include "script/LuaCallState.h"

#include "script/lua/state.h"

bool IsSuspendedInYield(lua_State* state) { return state->ci != state->base_ci && state->ci->yielded; }

bool CanYield(lua_State* state) { return state->running && state->nny == 0; }
