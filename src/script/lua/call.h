// Calls, returns, stack growth and the error machinery. Script errors travel as C++
// exceptions of type LuaThrow, caught only by the protected-call entries below, so C++
// frames of bindings unwind normally on the way.
#ifndef TESSAVALE_SCRIPT_LUA_CALL_H
#define TESSAVALE_SCRIPT_LUA_CALL_H

#include "core/Assert.h"
#include "script/lua/state.h"

namespace luai {

struct LuaThrow {
    int status;
};

[[noreturn]] void throwerror(lua_State* L, int status);

inline ptrdiff_t savestack(lua_State* L, const TValue* p) {
    return reinterpret_cast<const char*>(p) - reinterpret_cast<const char*>(L->stack);
}
inline TValue* restorestack(lua_State* L, ptrdiff_t n) {
    return reinterpret_cast<TValue*>(reinterpret_cast<char*>(L->stack) + n);
}

void reallocstack(lua_State* L, int newsize);
void growstack(lua_State* L, int n);
// Gives back the stack and call records a thread that runs no call has outgrown.
void shrinkidle(lua_State* L);
inline void checkstack(lua_State* L, int n) {
    if (L->stack_last - L->top <= n) growstack(L, n);
}
inline void incr_top(lua_State* L) {
    checkstack(L, 1);
    L->top++;
}

enum PrecallResult { kPrecallLua, kPrecallC, kPrecallYield };

// Pushes the call record of a Lua function whose arguments sit above func at base. The
// caller has made room for the frame and for one more record.
inline CallInfo* enterluaframe(lua_State* L, TValue* func, TValue* base, Proto* p, int nresults) {
    TV_ASSERT(L->ci < L->end_ci && base + p->maxstacksize <= L->stack_last);
    CallInfo* ci = ++L->ci;
    ci->func = func;
    ci->base = base;
    ci->top = base + p->maxstacksize;
    ci->savedpc = p->code;
    ci->cl = &clvalue(func)->l;
    ci->k = p->k;
    ci->nresults = nresults;
    ci->tailcalls = 0;
    ci->isLua = 1;
    ci->fresh = 0;
    ci->yielded = 0;
    for (TValue* st = L->top; st < ci->top; st++) setnilvalue(st);
    L->top = ci->top;
    L->base = base;
    return ci;
}

// Prepares a call of the value at func with its arguments above it. A C function runs at
// once; a Lua function gets its frame and is left for the virtual machine to run.
PrecallResult precall(lua_State* L, TValue* func, int nresults);
void poscall(lua_State* L, int wanted, TValue* firstResult);
// A call made by C++ code (the API, metamethods): runs the callee to its end.
void call(lua_State* L, TValue* func, int nresults);

typedef void (*Pfunc)(lua_State* L, void* ud);
// Runs f; on an error restores the stack to oldtop and puts the error value there.
int pcall(lua_State* L, Pfunc f, void* ud, ptrdiff_t oldtop, ptrdiff_t errfunc);
// The status of the exception being handled (called inside a catch block): a script error
// keeps its status, a refused allocation is the memory error, and any other C++ exception of
// a binding becomes a script error with its text as the message.
int caughtstatus(lua_State* L);

// Runs f catching every error and exception, and returns its status; the stack is left as
// the error left it (the callers restore it). Inline, so that the entries of the interface
// that the host calls from outside every protected call pay no call through a pointer.
template <typename F>
inline int runprotected(lua_State* L, F&& f) {
    global_State* g = G(L);
    const int oldnCcalls = g->nCcalls;
    const int oldnny = L->nny;
    int status = 0;
    g->protectDepth++;
    try {
        f();
    } catch (...) {
        status = caughtstatus(L);
    }
    g->protectDepth--;
    g->nCcalls = oldnCcalls;
    L->nny = oldnny;
    return status;
}
int rawrunprotected(lua_State* L, Pfunc f, void* ud);

void seterrorobj(lua_State* L, int status, TValue* oldtop);

// Runs the thread on from its yield (or starts its body) with the nargs values on its top.
// Raises only when it refuses to (canresume false); a run that fails returns its status.
int resume(lua_State* L, int nargs);
bool canresume(lua_State* L, int nargs);

// Calls the state's count hook at the instruction being run (its pc saved).
void callcounthook(lua_State* L);

}  // namespace luai

#endif
