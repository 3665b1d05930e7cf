// The collector: stop-the-world mark and sweep. It runs when the bytes in use pass the
// threshold, which is then set to twice what survived.
#ifndef TESSAVALE_SCRIPT_LUA_GC_H
#define TESSAVALE_SCRIPT_LUA_GC_H

#include "script/lua/state.h"

namespace luai {

void collectgarbage(lua_State* L);
inline void gccheck(lua_State* L) {
    global_State* g = G(L);
    if (g->nblocks >= g->GCthreshold && g->gcblocked == 0 && !g->collecting) collectgarbage(L);
}
// Frees every object (closing the state), finalizers first.
void freeall(lua_State* L);
void callallgcTM(lua_State* L);

// Keeps the collector from running while half-built objects are not yet reachable.
class GCBlock {
public:
    explicit GCBlock(lua_State* L) : g_(G(L)) { g_->gcblocked++; }
    ~GCBlock() { g_->gcblocked--; }
    GCBlock(const GCBlock&) = delete;
    GCBlock& operator=(const GCBlock&) = delete;

private:
    global_State* g_;
};

}  // namespace luai

#endif
