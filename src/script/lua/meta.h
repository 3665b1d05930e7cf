// Metatable events: their interned names and the lookup of an event for a value.
#ifndef TESSAVALE_SCRIPT_LUA_META_H
#define TESSAVALE_SCRIPT_LUA_META_H

#include "script/lua/state.h"

namespace luai {

void inittm(lua_State* L);
const TValue* gettm(Table* events, TMS event, TString* ename);
const TValue* gettmbyobj(lua_State* L, const TValue* o, TMS event);

// Event of a metatable, or null; absence of the cheap events is remembered in the
// metatable's flags until the metatable is written to.
inline const TValue* fasttm(lua_State* L, Table* et, TMS e) {
    if (et == nullptr) return nullptr;
    if (et->flags & (1u << e)) return nullptr;
    return gettm(et, e, G(L)->tmname[e]);
}

extern const char* const kTypeNames[];
inline const char* typenameof(int tt) { return kTypeNames[tt]; }

}  // namespace luai

#endif
