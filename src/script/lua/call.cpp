#include "script/lua/call.h"

#include <algorithm>
#include <exception>
#include <new>

#include "script/lua/debuginfo.h"
#include "script/lua/func.h"
#include "script/lua/gc.h"
#include "script/lua/memory.h"
#include "script/lua/meta.h"
#include "script/lua/strings.h"
#include "script/lua/table.h"
#include "script/lua/vm.h"

namespace luai {

void throwerror(lua_State*, int status) { throw LuaThrow{status}; }

void seterrorobj(lua_State* L, int status, TValue* oldtop) {
    switch (status) {
        case LUA_ERRMEM: setsvalue(oldtop, G(L)->memerrmsg); break;
        case LUA_ERRERR: setsvalue(oldtop, newliteral(L, "error in error handling")); break;
        default: setobj(oldtop, L->top - 1); break;
    }
    L->top = oldtop + 1;
}

static void correctstack(lua_State* L, TValue* oldstack) {
    L->top = (L->top - oldstack) + L->stack;
    for (GCObject* up = L->openupval; up != nullptr; up = up->next) {
        UpVal* uv = reinterpret_cast<UpVal*>(up);
        uv->v = (uv->v - oldstack) + L->stack;
    }
    for (CallInfo* ci = L->base_ci; ci <= L->ci; ci++) {
        ci->top = (ci->top - oldstack) + L->stack;
        ci->base = (ci->base - oldstack) + L->stack;
        ci->func = (ci->func - oldstack) + L->stack;
    }
    L->base = L->ci->base;
}

void reallocstack(lua_State* L, int newsize) {
    TV_ASSERT(L->top - L->stack <= newsize + kExtraStack);  // no live slot is cut off
    TValue* oldstack = L->stack;
    int realsize = newsize + 1 + kExtraStack;
    TValue* stack = reallocvector<TValue>(L, L->stack, L->stacksize, realsize);
    for (int i = L->stacksize; i < realsize; i++) setnilvalue(stack + i);
    L->stack = stack;
    L->stacksize = realsize;
    L->stack_last = stack + newsize;
    correctstack(L, oldstack);
}

void growstack(lua_State* L, int n) {
    int used = static_cast<int>(L->top - L->stack);
    int current = L->stacksize - 1 - kExtraStack;
    if (current > kMaxStackSize) throwerror(L, LUA_ERRERR);  // the handler overflowed too
    if (used + n > kMaxStackSize) {
        // Leave room for the error handler to run before refusing.
        if (current < kMaxStackSize + 200) reallocstack(L, kMaxStackSize + 200);
        runerror(L, "stack overflow");
    }
    int newsize = current * 2;
    if (newsize < used + n + 1) newsize = used + n + 1;
    if (newsize > kMaxStackSize) newsize = kMaxStackSize;
    reallocstack(L, newsize);
}

// A deep call chain or a long set-up leaves arrays behind that an idle state would keep
// paying for (a state per effect adds up). Only an idle thread is shrunk: no frame of it
// holds addresses into its stack.
void shrinkidle(lua_State* L) {
    if (L->ci != L->base_ci) return;
    try {
        const int need = static_cast<int>(std::max(L->top, L->ci->top) - L->stack);
        const int current = L->stacksize - 1 - kExtraStack;
        const int wanted = std::max(kBasicStackSize - 1, 2 * need);
        if (4 * need <= current && wanted < current) reallocstack(L, wanted);
        if (L->size_ci > kBasicCISize) {
            L->base_ci = reallocvector<CallInfo>(L, L->base_ci, L->size_ci, kBasicCISize);
            L->size_ci = kBasicCISize;
            L->ci = L->base_ci;
            L->end_ci = L->base_ci + kBasicCISize - 1;
        }
    } catch (const LuaThrow&) {
        // Keeping the larger blocks is harmless.
    }
}

static CallInfo* growCI(lua_State* L) {
    if (L->size_ci > kMaxCallInfos) {
        // Already overflowing: the error handler itself overflowed.
        throwerror(L, LUA_ERRERR);
    }
    CallInfo* old = L->base_ci;
    int inuse = static_cast<int>(L->ci - L->base_ci);
    int newsize = L->size_ci * 2;
    L->base_ci = reallocvector<CallInfo>(L, L->base_ci, L->size_ci, newsize);
    L->size_ci = newsize;
    L->ci = L->base_ci + inuse;
    L->end_ci = L->base_ci + newsize - 1;
    (void)old;
    if (L->size_ci > kMaxCallInfos) runerror(L, "stack overflow");
    return L->ci;
}

static inline CallInfo* nextCI(lua_State* L) {
    if (L->ci == L->end_ci) growCI(L);
    return ++L->ci;
}

// Collects the arguments beyond the fixed ones into the table `arg` (with its count in
// field n) and leaves it as the local that follows the parameters.
static void adjustvarargs(lua_State* L, int nfixargs, TValue* base) {
    int actual = static_cast<int>(L->top - base);
    if (actual < nfixargs) {
        checkstack(L, nfixargs - actual);
        for (; actual < nfixargs; actual++) setnilvalue(L->top++);
    }
    int nvar = actual - nfixargs;
    Table* htab = newtable(L, nvar, 1);
    for (int i = 0; i < nvar; i++) setobj(setnum(L, htab, i + 1), L->top - nvar + i);
    TValue key;
    setsvalue(&key, newliteral(L, "n"));
    setnvalue(settable(L, htab, &key), nvar);
    L->top -= nvar;
    sethvalue(L->top, htab);
    incr_top(L);
}

static TValue* tryfuncTM(lua_State* L, TValue* func) {
    const TValue* tm = gettmbyobj(L, func, TM_CALL);
    if (!ttisfunction(tm)) typeerror(L, func, "call");
    ptrdiff_t funcr = savestack(L, func);
    // Open a hole where the metamethod goes; the called object becomes its first argument.
    for (TValue* p = L->top; p > func; p--) setobj(p, p - 1);
    incr_top(L);
    func = restorestack(L, funcr);
    setobj(func, tm);
    return func;
}

// The frame of a script function, kept apart from the call of a C function: the virtual machine
// enters the frames of most script calls itself and leaves precall mostly C functions, which
// then do not pay for the registers this path needs.
[[gnu::noinline]] static PrecallResult precallLua(lua_State* L, TValue* func, int nresults) {
    Proto* p = clvalue(func)->l.p;
    ptrdiff_t funcr = savestack(L, func);
    checkstack(L, p->maxstacksize + p->numparams + 1);
    func = restorestack(L, funcr);
    TValue* base;
    if (!p->is_vararg) {
        base = func + 1;
        if (L->top > base + p->numparams) L->top = base + p->numparams;
    } else {
        adjustvarargs(L, p->numparams, func + 1);
        func = restorestack(L, funcr);
        base = func + 1;
    }
    if (L->ci == L->end_ci) growCI(L);
    enterluaframe(L, func, base, p, nresults);
    return kPrecallLua;
}

PrecallResult precall(lua_State* L, TValue* func, int nresults) {
    if (!ttisfunction(func)) func = tryfuncTM(L, func);
    Closure* cl = clvalue(func);
    if (!cl->c.isC) return precallLua(L, func, nresults);
    ptrdiff_t funcr = savestack(L, func);
    checkstack(L, LUA_MINSTACK);
    CallInfo* ci = nextCI(L);
    ci->func = restorestack(L, funcr);
    L->base = ci->base = ci->func + 1;
    ci->top = L->top + LUA_MINSTACK;
    ci->nresults = nresults;
    ci->tailcalls = 0;
    ci->isLua = 0;
    ci->fresh = 0;
    ci->yielded = 0;
    ci->savedpc = nullptr;
    int n = (*cl->c.f)(L);
    if (n < 0) return kPrecallYield;
    TV_ASSERT(n <= L->top - L->base);  // a C function returns values it pushed
    poscall(L, nresults, L->top - n);
    return kPrecallC;
}

void poscall(lua_State* L, int wanted, TValue* firstResult) {
    CallInfo* ci = L->ci;
    TV_ASSERT(ci > L->base_ci && firstResult >= ci->func && firstResult <= L->top);
    TValue* res = ci->func;
    L->ci = ci - 1;
    L->base = L->ci->base;
    while (wanted != 0 && firstResult < L->top) {
        setobj(res++, firstResult++);
        wanted--;
    }
    while (wanted-- > 0) setnilvalue(res++);
    L->top = res;
}

void call(lua_State* L, TValue* func, int nresults) {
    if (++G(L)->nCcalls >= kMaxCalls) {
        if (G(L)->nCcalls == kMaxCalls) {
            runerror(L, "C stack overflow");
        } else if (G(L)->nCcalls >= kMaxCalls + (kMaxCalls >> 3)) {
            throwerror(L, LUA_ERRERR);
        }
    }
    L->nny++;
    PrecallResult r = precall(L, func, nresults);
    if (r == kPrecallLua) {
        L->ci->fresh = 1;
        execute(L);
    } else if (r == kPrecallYield) {
        // lua_yield refuses to yield while nny > 0, so this is never reached.
        runerror(L, "attempt to yield across metamethod/C-call boundary");
    }
    L->nny--;
    G(L)->nCcalls--;
    gccheck(L);
}

// A C++ exception of a binding that reached the interpreter becomes a script error with
// its text as the message.
static int foreignerror(lua_State* L, const char* what) {
    try {
        setsvalue(L->top, newstr(L, what));
        incr_top(L);
        return LUA_ERRRUN;
    } catch (...) {
        return LUA_ERRMEM;
    }
}

// The one place where exceptions are told apart.
int caughtstatus(lua_State* L) {
    try {
        throw;
    } catch (const LuaThrow& e) {
        return e.status;
    } catch (const std::bad_alloc&) {
        return LUA_ERRMEM;
    } catch (const std::exception& e) {
        return foreignerror(L, e.what());
    } catch (...) {
        return foreignerror(L, "unknown C++ exception");
    }
}

int rawrunprotected(lua_State* L, Pfunc f, void* ud) {
    return runprotected(L, [&] { f(L, ud); });
}

// After an overflow is caught, the stack and the call records give back their emergency
// room, so the next overflow is reported as such again.
static void restorelimits(lua_State* L) {
    try {
        if (L->stacksize - 1 - kExtraStack > kMaxStackSize && L->top - L->stack < kMaxStackSize)
            reallocstack(L, kMaxStackSize);
        int inuse = static_cast<int>(L->ci - L->base_ci);
        if (L->size_ci > kMaxCallInfos && inuse < kMaxCallInfos / 2) {
            L->base_ci = reallocvector<CallInfo>(L, L->base_ci, L->size_ci, kMaxCallInfos);
            L->size_ci = kMaxCallInfos;
            L->ci = L->base_ci + inuse;
            L->end_ci = L->base_ci + kMaxCallInfos - 1;
        }
    } catch (const LuaThrow&) {
        // Keeping the larger blocks is harmless.
    }
}

int pcall(lua_State* L, Pfunc f, void* ud, ptrdiff_t oldtop, ptrdiff_t ef) {
    ptrdiff_t oldci = L->ci - L->base_ci;
    int olderrfunc = L->errfunc;
    L->errfunc = static_cast<int>(ef);
    int status = rawrunprotected(L, f, ud);
    if (status != 0) {
        TValue* top = restorestack(L, oldtop);
        closeupvals(L, top);
        seterrorobj(L, status, top);
        L->ci = L->base_ci + oldci;
        L->base = L->ci->base;
        restorelimits(L);
    }
    L->errfunc = olderrfunc;
    return status;
}

void callcounthook(lua_State* L) {
    if (L->hook == nullptr || L->hookactive) return;
    // The hook works above the registers of the running function, with room of its own.
    CallInfo* ci = L->ci;
    ptrdiff_t top = savestack(L, L->top);
    ptrdiff_t citop = savestack(L, ci->top);
    checkstack(L, LUA_MINSTACK);
    ci = L->ci;
    ci->top = L->top + LUA_MINSTACK;
    lua_Debug ar;
    ar.event = LUA_HOOKCOUNT;
    ar.i_ci = static_cast<int>(ci - L->base_ci);
    struct HookScope {
        lua_State* L;
        ~HookScope() { L->hookactive = false; }
    } scope{L};
    L->hookactive = true;
    L->hook(L, &ar);
    L->ci->top = restorestack(L, citop);
    L->top = restorestack(L, top);
}

// ---- coroutines ------------------------------------------------------------------------

struct ResumeArgs {
    int nargs;
};

static void resumebody(lua_State* L, void* ud) {
    int nargs = static_cast<ResumeArgs*>(ud)->nargs;
    if (L->status == kThreadYield) {
        // Finish the C function that yielded: the values passed to resume are its results.
        L->status = kThreadOk;
        CallInfo* ci = L->ci;
        ci->yielded = 0;
        int wanted = ci->nresults;
        poscall(L, wanted, L->top - nargs);
        if (wanted >= 0) L->top = L->ci->top;
        if (L->ci == L->base_ci) return;  // the coroutine body itself was a C function
    } else {
        TValue* func = L->top - (nargs + 1);
        PrecallResult r = precall(L, func, LUA_MULTRET);
        if (r == kPrecallC) return;
        if (r == kPrecallYield) return;
        L->ci->fresh = 1;
    }
    execute(L);
}

// Why the thread cannot be resumed with nargs values, null when it can.
static const char* resumerefusal(lua_State* L, int nargs) {
    if (L->running) return "cannot resume non-suspended coroutine";
    // A thread is dead only by its shape: no call running and no function waiting. One whose
    // body returned or failed takes a new body pushed onto it, as the host's script states do.
    if (L->status == kThreadOk && (L->ci != L->base_ci || L->top - L->base < nargs + 1))
        return "cannot resume dead coroutine";
    if (G(L)->nCcalls >= kMaxCalls) return "C stack overflow";
    return nullptr;
}

bool canresume(lua_State* L, int nargs) { return resumerefusal(L, nargs) == nullptr; }

int resume(lua_State* L, int nargs) {
    if (const char* refusal = resumerefusal(L, nargs)) {
        setsvalue(L->top, newstr(L, refusal));
        incr_top(L);
        return LUA_ERRRUN;
    }
    L->running = true;
    L->nny = 0;
    int oldcalls = G(L)->nCcalls;
    G(L)->nCcalls++;
    ResumeArgs args{nargs};
    int status = rawrunprotected(L, resumebody, &args);
    L->running = false;
    G(L)->nCcalls = oldcalls;
    if (status != 0) {
        L->status = kThreadOk;
        TValue* err = L->top - 1;
        TValue msg = *err;
        if (status == LUA_ERRMEM) setsvalue(&msg, G(L)->memerrmsg);
        if (status == LUA_ERRERR) {
            // Past the protected run nothing may raise: without room for the message, the
            // failure is reported as the memory error it then is.
            try {
                setsvalue(&msg, newliteral(L, "error in error handling"));
            } catch (const LuaThrow&) {
                setsvalue(&msg, G(L)->memerrmsg);
            }
        }
        closeupvals(L, L->stack);
        L->ci = L->base_ci;
        L->base = L->ci->base;
        L->top = L->base;
        setobj(L->top++, &msg);
    } else if (L->status != kThreadYield) {
        L->base = L->ci->base;  // the body returned: its results are on the stack
    }
    return status;
}

}  // namespace luai
