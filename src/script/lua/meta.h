// Metatable events: their interned names and the lookup of an event for a value.
#ifndef TESSAVALE_SCRIPT_LUA_META_H
#define TESSAVALE_SCRIPT_LUA_META_H

#include "script/lua/state.h"

namespace luai {

void inittm(lua_State* L);
const TValue* gettm(Table* events, TMS event, TString* ename);
const TValue* gettmbyobj(lua_State* L, const TValue* o, TMS event);

// A flag of Table::flags: indexnode is the node of the metatable's "__index" field.
constexpr uint8_t kIndexKnown = 0x80;

// Event of a metatable, or null; absence of the cheap events, and where "__index" is, are
// remembered in the metatable's flags until a key is added to it or a field is written.
inline const TValue* fasttm(lua_State* L, Table* et, TMS e) {
    if (et == nullptr) return nullptr;
    if (et->flags & (1u << e)) return nullptr;
    if (e == TM_INDEX && (et->flags & kIndexKnown)) {
        const TValue* tm = &et->node[et->indexnode].val;
        return ttisnil(tm) ? nullptr : tm;
    }
    return gettm(et, e, G(L)->tmname[e]);
}

extern const char* const kTypeNames[];
inline const char* typenameof(int tt) { return kTypeNames[tt]; }

}  // namespace luai

#endif
