/*
 * Opens and closes interpreter states and makes and frees their threads. Opening has two phases:
 * plain field setup that cannot fail, then a protected step that allocates the stack, tables and
 * strings. The same teardown serves a failed opening and a normal close, so it has to cope with a
 * half-built state. The main thread is allocated apart from the collector's list, while other
 * threads are linked into it.
 */
#include "script/lua/state.h"

#include <new>

#include "core/Assert.h"
#include "script/lua/call.h"
#include "script/lua/func.h"
#include "script/lua/gc.h"
#include "script/lua/lexer.h"
#include "script/lua/memory.h"
#include "script/lua/meta.h"
#include "script/lua/strings.h"
#include "script/lua/table.h"

namespace luai {

// Allocates through L, which is already usable, while L1 is still being built; for the main thread
// both are the same. The call records come before the stack, an order newthread's cleanup relies
// on.
static void stackinit(lua_State* L1, lua_State* L) {
    L1->base_ci = newvector<CallInfo>(L, kBasicCISize);
    L1->ci = L1->base_ci;
    L1->size_ci = kBasicCISize;
    L1->end_ci = L1->base_ci + L1->size_ci - 1;
    L1->stack = newvector<TValue>(L, kBasicStackSize + kExtraStack);
    L1->stacksize = kBasicStackSize + kExtraStack;
    for (int i = 0; i < L1->stacksize; i++) setnilvalue(&L1->stack[i]);
    // Index kBasicStackSize - 1, so the kExtraStack slots above it stay in reserve.
    L1->stack_last = L1->stack + (L1->stacksize - kExtraStack) - 1;
    L1->top = L1->stack;
    CallInfo* ci = L1->ci;
    std::memset(static_cast<void*>(ci), 0, sizeof(CallInfo));
    ci->func = L1->top;
    setnilvalue(L1->top++);  // the slot of the function of the base record
    L1->base = ci->base = L1->top;
    ci->top = L1->top + LUA_MINSTACK;
}

// Allocates nothing. The null pointers and zero sizes let cleanup code tell which blocks were
// obtained.
static void preinitstate(lua_State* L, global_State* g) {
    L->tt = kTThread;
    L->marked = 0;
    L->next = nullptr;
    L->g = g;
    L->status = kThreadOk;
    L->stack = nullptr;
    L->stacksize = 0;
    L->errfunc = 0;
    L->nny = 1;
    L->running = false;
    L->hook = nullptr;
    L->basehookcount = 0;
    L->hookcount = 0;
    L->hookactive = false;
    L->openupval = nullptr;
    L->gclist = nullptr;
    L->size_ci = 0;
    L->base_ci = L->ci = nullptr;
    L->top = L->base = L->stack_last = nullptr;
    L->end_ci = nullptr;
    setnilvalue(&L->gt);
}

lua_State* newthread(lua_State* L) {
    lua_State* L1 = static_cast<lua_State*>(mrealloc(L, nullptr, 0, sizeof(lua_State)));
    preinitstate(L1, G(L));
    try {
        stackinit(L1, L);
    } catch (...) {
        // The stack is the last allocation in stackinit, so if that throws there is no stack to
        // free, only perhaps the call records.
        if (L1->base_ci) freearray(L, L1->base_ci, kBasicCISize);
        freemem(L, L1, sizeof(lua_State));
        throw;
    }
    setobj(&L1->gt, &L->gt);
    L1->hook = L->hook;
    L1->basehookcount = L->basehookcount;
    // Starts with a full count, not what L has left: with a base of 1000 and 300 remaining in L,
    // the new thread gets 1000.
    L1->hookcount = L->basehookcount;
    // Linked only once complete, so the collector's list never holds a half-built thread.
    L1->next = G(L)->rootgc;
    G(L)->rootgc = reinterpret_cast<GCObject*>(L1);
    return L1;
}

void freethread(lua_State* L, lua_State* L1) {
    // Upvalues still open on this stack keep their values for the closures that share them.
    global_State* g = G(L);
    while (L1->openupval) {
        UpVal* uv = reinterpret_cast<UpVal*>(L1->openupval);
        L1->openupval = uv->next;
        // The value must be copied out before v is redirected, because v still points into the
        // stack freed below.
        setobj(&uv->value, uv->v);
        uv->v = &uv->value;
        uv->next = g->pendingUpvals;
        g->pendingUpvals = reinterpret_cast<GCObject*>(uv);
    }
    freearray(L, L1->base_ci, L1->size_ci);
    freearray(L, L1->stack, L1->stacksize);
    freemem(L, L1, sizeof(lua_State));
}

static void openstate(lua_State* L, void*) {
    global_State* g = G(L);
    stackinit(L, L);
    // The string table needs slots before the names and literals below can be interned.
    resizestrtab(L, 32);
    sethvalue(&L->gt, newtable(L, 0, 5));
    sethvalue(&g->registry, newtable(L, 0, 0));
    g->defaultmt = newtable(L, 0, 0);
    for (int tag = kTBoolean; tag < kTUpval; tag++) {
        Table* t = newtable(L, 0, 0);
        t->metatable = nullptr;  // a type table's own metatable is the default one
        sethvalue(&g->typemt[tag], t);
    }
    inittm(L);
    initlexer(L);
    g->memerrmsg = newliteral(L, "not enough memory");
    g->memerrmsg->marked |= 2;
    // Ends the unlimited threshold set in newstate; with 10,000 bytes in use, the threshold
    // becomes 40,000.
    g->GCthreshold = 4 * g->nblocks;
}

static void closestate(lua_State* L) {
    global_State* g = G(L);
    freeall(L);
    freearray(L, g->strt.slots, g->strt.size);
    freearray(L, g->buff, g->buffsize);
    if (L->base_ci) freearray(L, L->base_ci, L->size_ci);
    if (L->stack) freearray(L, L->stack, L->stacksize);
    // What is left is the two blocks counted at the start: a state sharing its pool must have
    // given back every block it took.
    TV_ASSERT(g->nblocks == sizeof(lua_State) + sizeof(global_State));
    std::free(L);
    leavepool(g);
    delete g;
}

// A state whose small blocks come from `pool`, or from a pool of its own when it is null.
static lua_State* newstate(BlockPool* pool) {
    // The parentheses zero the fields not assigned below, such as the object lists and the scratch
    // buffer.
    global_State* g = new (std::nothrow) global_State();
    if (g == nullptr) return nullptr;
    g->pool = pool ? pool : &g->ownpool;
    // Comes straight from malloc because the state's own allocator needs a lua_State to work with;
    // closestate pairs it with free.
    lua_State* L = static_cast<lua_State*>(std::malloc(sizeof(lua_State)));
    if (L == nullptr) {
        leavepool(g);
        delete g;
        return nullptr;
    }
    preinitstate(L, g);
    g->mainthread = L;
    g->strt.size = 0;
    g->strt.nuse = 0;
    g->strt.slots = nullptr;
    setnilvalue(&g->registry);
    setnilvalue(&g->nilobj);
    for (TValue& mt : g->typemt) setnilvalue(&mt);
    g->defaultmt = nullptr;
    g->GCthreshold = ~size_t(0);
    g->nblocks = sizeof(lua_State) + sizeof(global_State);
    g->gcblocked = 1;  // nothing is anchored yet
    if (rawrunprotected(L, openstate, nullptr) != 0) {
        closestate(L);
        return nullptr;
    }
    g->gcblocked = 0;
    return L;
}

}  // namespace luai

using namespace luai;

lua_State* lua_open(void) { return newstate(nullptr); }

lua_State* lua_openshared(void) {
    BlockPool* pool = joinsharedpool();
    return pool ? newstate(pool) : nullptr;
}

// Accepts any thread of the state and switches to the main one, whose stack and call records are
// reset to the base level so finalizers start from a clean call depth. The protected call's status
// is ignored, so an error caught there does not keep the state from being freed.
void lua_close(lua_State* L) {
    L = G(L)->mainthread;
    closeupvals(L, L->stack);
    L->ci = L->base_ci;
    L->base = L->top = L->ci->base;
    L->nny = 1;
    G(L)->nCcalls = 0;
    // Finalizers run first, while everything they may use still exists.
    rawrunprotected(
        L, [](lua_State* L1, void*) { callallgcTM(L1); }, nullptr);
    closestate(L);
}
