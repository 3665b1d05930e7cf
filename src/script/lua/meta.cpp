#include "script/lua/meta.h"

#include <cstddef>

#include "script/lua/strings.h"
#include "script/lua/table.h"

namespace luai {

static_assert(offsetof(Node, val) == 0, "the event lookup finds a node from its value");

const char* const kTypeNames[] = {"nil",      "boolean",  "userdata", "number",  "string", "table",
                                  "function", "userdata", "thread",   "wstring", "proto",  "upval"};

void inittm(lua_State* L) {
    static const char* const names[TM_N] = {"__index", "__newindex", "__gc",  "__mode",   "__eq",
                                            "__add",   "__sub",      "__mul", "__div",    "__pow",
                                            "__unm",   "__lt",       "__le",  "__concat", "__call"};
    for (int i = 0; i < TM_N; i++) {
        G(L)->tmname[i] = newstr(L, names[i]);
        G(L)->tmname[i]->marked |= 2;  // fixed: never collected
    }
    G(L)->fieldn = newstr(L, "n");
    G(L)->fieldn->marked |= 2;
}

const TValue* gettm(Table* events, TMS event, TString* ename) {
    const TValue* tm = getstr(events, ename);
    if (ttisnil(tm)) {
        if (event <= TM_EQ) events->flags |= static_cast<uint8_t>(1u << event);
        return nullptr;
    }
    if (event == TM_INDEX) {
        // The value is the first field of its node.
        events->indexnode = static_cast<uint32_t>(reinterpret_cast<const Node*>(tm) - events->node);
        events->flags |= kIndexKnown;
    }
    return tm;
}

const TValue* gettmbyobj(lua_State* L, const TValue* o, TMS event) {
    Table* mt;
    switch (o->tt) {
        case kTTable: mt = hvalue(o)->metatable; break;
        case kTUserdata: mt = uvalue(o)->metatable; break;
        default: return &G(L)->typemt[o->tt];  // the type table itself, whatever the event
    }
    if (mt == nullptr) return &kNilObject;
    // The events a metatable remembers take the cached path: every field read of a userdata
    // (a window message, say) asks for its "__index".
    if (event <= TM_EQ) {
        const TValue* tm = fasttm(L, mt, event);
        return tm ? tm : &kNilObject;
    }
    return getstr(mt, G(L)->tmname[event]);
}

}  // namespace luai
