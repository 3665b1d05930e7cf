// The C interface. Functions that can raise do it by exception; when no protected call of
// the interpreter is active to catch it, the entry catches it itself, calls the panic
// function and returns with the error value on the stack, so no exception ever leaves
// the interface.
#include <cstdarg>
#include <type_traits>

#include "core/Assert.h"
#include "script/lua/api.h"
#include "script/lua/call.h"
#include "script/lua/debuginfo.h"
#include "script/lua/dump.h"
#include "script/lua/func.h"
#include "script/lua/gc.h"
#include "script/lua/memory.h"
#include "script/lua/meta.h"
#include "script/lua/parser.h"
#include "script/lua/strings.h"
#include "script/lua/table.h"
#include "script/lua/undump.h"
#include "script/lua/vm.h"
#include "script/lua/wide.h"
#include "script/lua/zio.h"

using namespace luai;

namespace {

// Runs f; an error with no protected call around it goes to the panic function.
template <typename F>
void guarded(lua_State* L, F&& f) {
    global_State* g = G(L);
    if (g->protectDepth > 0) {
        f();
        return;
    }
    // The outermost entry: entries called further in (by C functions this one runs) see a
    // protected region and let errors travel here.
    ptrdiff_t oldtop = savestack(L, L->top);
    ptrdiff_t oldci = L->ci - L->base_ci;
    int status = runprotected(L, f);
    if (status == 0) return;
    TValue* top = restorestack(L, oldtop);
    if (top > L->top) top = L->top;
    closeupvals(L, top);
    seterrorobj(L, status, top);
    L->ci = L->base_ci + oldci;
    L->base = L->ci->base;
    if (g->panic) g->panic(L);
}

// The registry's integer keys; any other pseudo-index left names no value.
[[gnu::noinline]] TValue* registryintindex(lua_State* L, int idx) {
    if (idx >= LUA_REGISTRYINTINDEX) return nullptr;
    // registry[n] for index LUA_REGISTRYINTINDEX - n: the slot when the key is there.
    const TValue* r = registry(L);
    if (!ttistable(r)) return nullptr;
    const TValue* o = getnum(hvalue(r), LUA_REGISTRYINTINDEX - idx);
    return ttisnil(o) ? nullptr : const_cast<TValue*>(o);
}

// The address of an acceptable index, or null when it names no value. Stack indices are
// resolved in place: every call of the interface starts here.
[[gnu::always_inline]] inline TValue* index2adr(lua_State* L, int idx) {
    if (idx > 0) {
        TValue* o = L->base + (idx - 1);
        return o >= L->top ? nullptr : o;
    }
    if (idx > LUA_REGISTRYINDEX) {
        TValue* o = L->top + idx;
        return idx != 0 && o >= L->base ? o : nullptr;
    }
    if (idx == LUA_GLOBALSINDEX) return gt(L);
    if (idx == LUA_REGISTRYINDEX) return registry(L);
    if (idx < LUA_GLOBALSINDEX && idx >= lua_upvalueindex(255)) {
        // An upvalue of the running C closure: bindings read them on every call.
        CallInfo* ci = L->ci;
        if (ci == L->base_ci || !ttisfunction(ci->func)) return nullptr;
        Closure* func = clvalue(ci->func);
        const int n = LUA_GLOBALSINDEX - idx;
        return func->c.isC && n <= func->c.nupvalues ? &func->c.upvalue[n - 1] : nullptr;
    }
    return registryintindex(L, idx);
}

// For reads: a valid address or the shared nil.
[[gnu::always_inline]] inline const TValue* index2val(lua_State* L, int idx) {
    const TValue* o = index2adr(L, idx);
    return o ? o : &kNilObject;
}

// The caller's frame holds at least n values (the function's arguments or operands).
inline void apichecknelems([[maybe_unused]] lua_State* L, [[maybe_unused]] int n) {
    TV_ASSERT(n >= 0 && L->top - L->base >= n);
}

inline void apiincrtop(lua_State* L) {
    if (L->top >= L->stack_last) growstack(L, 1);
    L->top++;
    TV_ASSERT(L->top <= L->stack_last);
}

// A push that must grow the stack first (pushslot). Out of line, so that a push into a stack
// with room saves none of the registers the protected region needs.
template <typename F>
[[gnu::noinline]] bool pushgrowing(lua_State* L, F&& set) {
    bool pushed = false;
    guarded(L, [&] {
        set(L->top);
        apiincrtop(L);
        pushed = true;
    });
    return pushed;
}

// Pushes the value `set` writes into the top slot. Only growing the stack can fail, so a push
// into a stack with room left needs no protected region: bindings push results all the time.
// False when the stack could not grow (the error went to the panic function).
template <typename F>
bool pushslot(lua_State* L, F&& set) {
    if (L->top < L->stack_last) {
        set(L->top);
        L->top++;
        return true;
    }
    return pushgrowing(L, set);
}

Table* getcurrenv(lua_State* L) {
    if (L->ci == L->base_ci) return hvalue(gt(L));
    return clvalue(L->ci->func)->c.env;
}

}  // namespace

const TValue* luai::indexvalue(lua_State* L, int idx) { return index2val(L, idx); }

lua_CFunction lua_atpanic(lua_State* L, lua_CFunction panicf) {
    lua_CFunction old = G(L)->panic;
    G(L)->panic = panicf;
    return old;
}

lua_State* lua_newthread(lua_State* L) {
    lua_State* L1 = nullptr;
    guarded(L, [&] {
        gccheck(L);
        L1 = newthread(L);
        setthvalue(L->top, L1);
        apiincrtop(L);
    });
    return L1;
}

int lua_gettop(lua_State* L) { return static_cast<int>(L->top - L->base); }

void lua_settop(lua_State* L, int idx) {
    if (idx >= 0) {
        while (L->top < L->base + idx) setnilvalue(L->top++);
        L->top = L->base + idx;
    } else {
        L->top += idx + 1;
        if (L->top < L->base) L->top = L->base;  // popping more than there is empties the frame
    }
}

// Only real stack slots can be removed or inserted at.
static TValue* stackslot(lua_State* L, int idx) {
    TValue* p = idx > LUA_REGISTRYINDEX ? index2adr(L, idx) : nullptr;
    return p != nullptr && p >= L->base && p < L->top ? p : nullptr;
}

void lua_remove(lua_State* L, int idx) {
    TValue* p = stackslot(L, idx);
    if (p == nullptr) return;
    while (++p < L->top) setobj(p - 1, p);
    L->top--;
}

void lua_insert(lua_State* L, int idx) {
    TValue* p = stackslot(L, idx);
    if (p == nullptr) return;
    for (TValue* q = L->top; q > p; q--) setobj(q, q - 1);
    setobj(p, L->top);
}

void lua_replace(lua_State* L, int idx) {
    apichecknelems(L, 1);
    // The registry's integer indices are for reading: replacing through one changes nothing.
    TValue* o = idx < LUA_REGISTRYINTINDEX ? nullptr : index2adr(L, idx);
    if (o != nullptr && !(idx == LUA_GLOBALSINDEX && !ttistable(L->top - 1))) setobj(o, L->top - 1);
    L->top--;
}

void lua_pushvalue(lua_State* L, int idx) {
    pushslot(L, [&](TValue* top) { setobj(top, index2val(L, idx)); });
}

int lua_checkstack(lua_State* L, int size) {
    if (size < 0 || (L->top - L->base) + size > kMaxStackSize) return 0;
    int ok = 1;
    guarded(L, [&] {
        if (L->stack_last - L->top <= size) {
            try {
                growstack(L, size);
            } catch (const LuaThrow&) {
                ok = 0;
                return;
            }
        }
        if (L->ci->top < L->top + size) L->ci->top = L->top + size;
    });
    return ok;
}

void lua_xmove(lua_State* from, lua_State* to, int n) {
    apichecknelems(from, n > 0 ? n : 0);
    TV_ASSERT(from == to || G(from) == G(to));
    if (from == to || n <= 0) return;
    guarded(to, [&] {
        checkstack(to, n);
        from->top -= n;
        for (int i = 0; i < n; i++) setobj(to->top++, from->top + i);
    });
}

// ---- access ------------------------------------------------------------------------------

int lua_type(lua_State* L, int idx) {
    const TValue* o = index2adr(L, idx);
    if (o == nullptr) return idx < LUA_REGISTRYINTINDEX ? LUA_TNIL : LUA_TNONE;
    return o->tt;
}

const char* lua_typename(lua_State*, int t) {
    if (t == LUA_TNONE) return "no value";
    if (t < 0 || t > LUA_TWSTRING) return "?";
    return typenameof(t);
}

int lua_iscfunction(lua_State* L, int idx) {
    const TValue* o = index2val(L, idx);
    return ttisfunction(o) && clvalue(o)->c.isC;
}

int lua_isnumber(lua_State* L, int idx) {
    TValue n;
    return tonumber(index2val(L, idx), &n) != nullptr;
}

int lua_isstring(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    return t == LUA_TSTRING || t == LUA_TNUMBER || t == LUA_TWSTRING;
}

int lua_isuserdata(lua_State* L, int idx) {
    int t = lua_type(L, idx);
    return t == LUA_TUSERDATA || t == LUA_TLIGHTUSERDATA;
}

int lua_rawequal(lua_State* L, int index1, int index2) {
    const TValue* o1 = index2adr(L, index1);
    const TValue* o2 = index2adr(L, index2);
    if (!o1 || !o2 || o1->tt != o2->tt) return 0;
    // Bindings tell keys and kinds apart by identity all the time: objects compare inline.
    return iscollectable(o1) || o1->tt == kTLightUserdata ? o1->v.p == o2->v.p : rawequalobj(o1, o2);
}

int lua_equal(lua_State* L, int index1, int index2) {
    const TValue* o1 = index2adr(L, index1);
    const TValue* o2 = index2adr(L, index2);
    if (!o1 || !o2) return 0;
    int r = 0;
    guarded(L, [&] { r = equalobj(L, o1, o2); });
    return r;
}

int lua_lessthan(lua_State* L, int index1, int index2) {
    const TValue* o1 = index2adr(L, index1);
    const TValue* o2 = index2adr(L, index2);
    if (!o1 || !o2) return 0;
    int r = 0;
    guarded(L, [&] { r = lessthan(L, o1, o2); });
    return r;
}

lua_Number lua_tonumber(lua_State* L, int idx) {
    TValue n;
    const TValue* o = tonumber(index2val(L, idx), &n);
    return o ? nvalue(o) : 0;
}

int lua_toboolean(lua_State* L, int idx) { return !l_isfalse(index2val(L, idx)); }

const char* lua_tostring(lua_State* L, int idx) {
    TValue* o = index2adr(L, idx);
    if (o == nullptr) return nullptr;
    if (ttisstring(o)) return getstr(tsvalue(o));
    if (!ttisnumber(o)) return nullptr;
    const char* s = nullptr;
    guarded(L, [&] {
        gccheck(L);
        tostring(L, o);
        s = getstr(tsvalue(o));
    });
    return s;
}

size_t lua_strlen(lua_State* L, int idx) {
    TValue* o = index2adr(L, idx);
    if (o == nullptr) return 0;
    if (ttisstring(o) || ttiswstring(o)) return tsvalue(o)->len;  // a wide string: its units
    if (!ttisnumber(o)) return 0;
    size_t len = 0;
    guarded(L, [&] {
        tostring(L, o);
        len = tsvalue(o)->len;
    });
    return len;
}

lua_CFunction lua_tocfunction(lua_State* L, int idx) {
    const TValue* o = index2val(L, idx);
    return ttisfunction(o) && clvalue(o)->c.isC ? clvalue(o)->c.f : nullptr;
}

namespace {

void* userdataof(const TValue* o) {
    switch (o->tt) {
        case kTUserdata: {
            Udata* u = uvalue(o);
            if (iscompactref(u)) return u->object;
            if (u->len & 1) {
                // A reference: the block holds the pointer it refers to.
                void* p;
                std::memcpy(&p, u->data(), sizeof(p));
                return p;
            }
            return u->data();
        }
        case kTLightUserdata: return o->v.p;
        default: return nullptr;
    }
}

}  // namespace

void* lua_touserdata(lua_State* L, int idx) { return userdataof(index2val(L, idx)); }

void* lua_touserdataupvalue(lua_State* L, int n) {
    const CallInfo* ci = L->ci;
    if (ci == L->base_ci || !ttisfunction(ci->func)) return nullptr;
    const Closure* func = clvalue(ci->func);
    if (!func->c.isC || n < 1 || n > func->c.nupvalues) return nullptr;
    return userdataof(&func->c.upvalue[n - 1]);
}

const lua_WChar* lua_towstring(lua_State* L, int idx) {
    TValue* o = index2adr(L, idx);
    if (o == nullptr) return nullptr;
    if (ttiswstring(o)) return tsvalue(o)->units();
    if (!ttisnumber(o)) return nullptr;
    const lua_WChar* s = nullptr;
    guarded(L, [&] {
        gccheck(L);
        towide(L, o);
        s = tsvalue(o)->units();
    });
    return s;
}

lua_State* lua_tothread(lua_State* L, int idx) {
    const TValue* o = index2val(L, idx);
    return ttisthread(o) ? thvalue(o) : nullptr;
}

const void* lua_topointer(lua_State* L, int idx) {
    const TValue* o = index2val(L, idx);
    switch (o->tt) {
        case kTTable:
        case kTFunction:
        case kTThread: return o->v.gc;
        case kTUserdata:
        case kTLightUserdata: return lua_touserdata(L, idx);
        default: return nullptr;
    }
}

// ---- push --------------------------------------------------------------------------------

void lua_pushnil(lua_State* L) {
    pushslot(L, [](TValue* top) { setnilvalue(top); });
}

void lua_pushnumber(lua_State* L, lua_Number n) {
    pushslot(L, [n](TValue* top) { setnvalue(top, n); });
}

void lua_pushlstring(lua_State* L, const char* s, size_t len) {
    guarded(L, [&] {
        gccheck(L);
        setsvalue(L->top, newlstr(L, s, len));
        apiincrtop(L);
    });
}

void lua_pushstring(lua_State* L, const char* s) {
    if (s == nullptr) {
        lua_pushnil(L);
    } else {
        lua_pushlstring(L, s, std::strlen(s));
    }
}

const char* lua_pushvfstring(lua_State* L, const char* fmt, va_list argp) {
    const char* ret = nullptr;
    guarded(L, [&] {
        gccheck(L);
        checkstack(L, 2 * static_cast<int>(std::strlen(fmt)) + 4);
        va_list copy;
        va_copy(copy, argp);
        ret = pushvfstring(L, fmt, copy);
        va_end(copy);
    });
    return ret;
}

const char* lua_pushfstring(lua_State* L, const char* fmt, ...) {
    va_list argp;
    va_start(argp, fmt);
    const char* ret = lua_pushvfstring(L, fmt, argp);
    va_end(argp);
    return ret;
}

void lua_pushcclosure(lua_State* L, lua_CFunction fn, int n) {
    if (n < 0 || n > 255 || n > L->top - L->base) return;
    guarded(L, [&] {
        gccheck(L);
        Closure* cl = newCclosure(L, n, getcurrenv(L));
        cl->c.f = fn;
        L->top -= n;
        for (int i = 0; i < n; i++) setobj(&cl->c.upvalue[i], L->top + i);
        setclvalue(L->top, cl);
        apiincrtop(L);
    });
}

void lua_pushboolean(lua_State* L, int b) {
    pushslot(L, [b](TValue* top) { setbvalue(top, b); });
}

void lua_pushlightuserdata(lua_State* L, void* p) {
    pushslot(L, [p](TValue* top) { setpvalue(top, p); });
}

// ---- get ---------------------------------------------------------------------------------

void lua_gettable(lua_State* L, int idx) {
    apichecknelems(L, 1);
    guarded(L, [&] {
        const TValue* t = index2val(L, idx);
        vgettable(L, t, L->top - 1, L->top - 1);
    });
}

int lua_readsraw(lua_State* L, int idx) {
    // The globals are told first: a script's wait for a message asks about them every time.
    const TValue* o = idx == LUA_GLOBALSINDEX ? gt(L) : index2val(L, idx);
    return ttistable(o) && fasttm(L, hvalue(o)->metatable, TM_INDEX) == nullptr ? 1 : 0;
}

void lua_rawget(lua_State* L, int idx) {
    apichecknelems(L, 1);
    const TValue* t = index2val(L, idx);
    if (!ttistable(t)) {
        setnilvalue(L->top - 1);
        return;
    }
    setobj(L->top - 1, get(hvalue(t), L->top - 1));
}

void lua_rawgeti(lua_State* L, int idx, int n) {
    pushslot(L, [&](TValue* top) {
        const TValue* o = index2val(L, idx);
        if (ttistable(o)) {
            setobj(top, getnum(hvalue(o), n));
        } else {
            setnilvalue(top);
        }
    });
}

void lua_newtable(lua_State* L) {
    guarded(L, [&] {
        gccheck(L);
        sethvalue(L->top, newtable(L, 0, 0));
        apiincrtop(L);
    });
}

int lua_getmetatable(lua_State* L, int objindex) {
    const TValue* obj = index2val(L, objindex);
    Table* mt = nullptr;
    if (ttistable(obj) || ttisuserdata(obj)) {
        mt = ttistable(obj) ? hvalue(obj)->metatable : uvalue(obj)->metatable;
        if (mt == nullptr) mt = G(L)->defaultmt;
    } else if (ttistable(&G(L)->typemt[obj->tt])) {
        mt = hvalue(&G(L)->typemt[obj->tt]);  // other values report their type table
    }
    if (mt == nullptr) return 0;
    return pushslot(L, [mt](TValue* top) { sethvalue(top, mt); }) ? 1 : 0;
}

void lua_getfenv(lua_State* L, int idx) {
    guarded(L, [&] {
        const TValue* o = index2val(L, idx);
        if (ttisfunction(o) && clvalue(o)->c.env != nullptr) {
            sethvalue(L->top, clvalue(o)->c.env);
        } else if (ttisthread(o)) {
            setobj(L->top, &thvalue(o)->gt);
        } else {
            setobj(L->top, gt(L));
        }
        apiincrtop(L);
    });
}

// ---- set ---------------------------------------------------------------------------------

void lua_settable(lua_State* L, int idx) {
    apichecknelems(L, 2);
    guarded(L, [&] {
        const TValue* t = index2val(L, idx);
        vsettable(L, t, L->top - 2, L->top - 1);
        L->top -= 2;
    });
}

void lua_rawset(lua_State* L, int idx) {
    apichecknelems(L, 2);
    guarded(L, [&] {
        const TValue* t = index2val(L, idx);
        if (ttistable(t)) setobj(settable(L, hvalue(t), L->top - 2), L->top - 1);
        L->top -= 2;
    });
}

void lua_rawseti(lua_State* L, int idx, int n) {
    apichecknelems(L, 1);
    guarded(L, [&] {
        const TValue* o = index2val(L, idx);
        if (ttistable(o)) setobj(setnum(L, hvalue(o), n), L->top - 1);
        L->top--;
    });
}

int lua_setmetatable(lua_State* L, int objindex) {
    apichecknelems(L, 1);
    TValue* obj = index2adr(L, objindex);
    TValue* mt = L->top - 1;
    int res = 1;
    Table* m = ttistable(mt) ? hvalue(mt) : nullptr;
    if (!ttisnil(mt) && m == nullptr) {
        res = 0;
    } else if (obj && ttistable(obj)) {
        hvalue(obj)->metatable = m;
    } else if (obj && ttisuserdata(obj)) {
        uvalue(obj)->metatable = m;
    } else {
        res = 0;
    }
    L->top--;
    return res;
}

int lua_setfenv(lua_State* L, int idx) {
    apichecknelems(L, 1);
    TValue* o = index2adr(L, idx);
    int res = 0;
    if (o && ttistable(L->top - 1)) {
        if (ttisfunction(o)) {
            clvalue(o)->c.env = hvalue(L->top - 1);
            res = 1;
        } else if (ttisthread(o)) {
            setobj(&thvalue(o)->gt, L->top - 1);
            res = 1;
        }
    }
    L->top--;
    return res;
}

// ---- calls -------------------------------------------------------------------------------

namespace {

void adjustresults(lua_State* L, int nres) {
    if (nres == LUA_MULTRET && L->top >= L->ci->top) L->ci->top = L->top;
}

struct CallS {
    ptrdiff_t func;
    int nresults;
};

void fcall(lua_State* L, void* ud) {
    CallS* c = static_cast<CallS*>(ud);
    call(L, restorestack(L, c->func), c->nresults);
}

struct CCallS {
    lua_CFunction func;
    void* ud;
};

void fCcall(lua_State* L, void* ud) {
    CCallS* c = static_cast<CCallS*>(ud);
    Closure* cl = newCclosure(L, 0, getcurrenv(L));
    cl->c.f = c->func;
    setclvalue(L->top, cl);
    incr_top(L);
    setpvalue(L->top, c->ud);
    incr_top(L);
    call(L, L->top - 2, 0);
}

struct ParserS {
    ZIO* z;
    const char* name;
    bool binary;
};

void fparser(lua_State* L, void* ud) {
    ParserS* p = static_cast<ParserS*>(ud);
    gccheck(L);
    Proto* tf;
    {
        GCBlock block(L);
        tf = p->binary ? undump(L, p->z, p->name) : parse(L, p->z, p->name);
        Closure* cl = newLclosure(L, tf->nups, hvalue(gt(L)));
        cl->l.p = tf;
        for (int i = 0; i < tf->nups; i++) {
            UpVal* uv = static_cast<UpVal*>(mrealloc(L, nullptr, 0, sizeof(UpVal)));
            uv->tt = kTUpval;
            uv->marked = 0;
            setnilvalue(&uv->value);
            uv->v = &uv->value;
            uv->next = G(L)->rootgc;
            G(L)->rootgc = reinterpret_cast<GCObject*>(uv);
            cl->l.upvals[i] = uv;
        }
        setclvalue(L->top, cl);
        incr_top(L);
    }
}

}  // namespace

void lua_call(lua_State* L, int nargs, int nresults) {
    apichecknelems(L, nargs + 1);
    guarded(L, [&] {
        TValue* func = L->top - (nargs + 1);
        call(L, func, nresults);
        adjustresults(L, nresults);
    });
}

int lua_pcall(lua_State* L, int nargs, int nresults, int errfunc) {
    apichecknelems(L, nargs + 1);
    ptrdiff_t func = 0;
    if (errfunc != 0) {
        TValue* o = index2adr(L, errfunc);
        if (o == nullptr) return LUA_ERRERR;
        func = savestack(L, o);
    }
    CallS c;
    c.func = savestack(L, L->top - (nargs + 1));
    c.nresults = nresults;
    int status = pcall(L, fcall, &c, c.func, func);
    adjustresults(L, nresults);
    return status;
}

int lua_cpcall(lua_State* L, lua_CFunction func, void* ud) {
    CCallS c{func, ud};
    return pcall(L, fCcall, &c, savestack(L, L->top), 0);
}

int lua_load(lua_State* L, lua_Chunkreader reader, void* data, const char* chunkname) {
    if (chunkname == nullptr) chunkname = "?";
    ZIO z;
    initzio(L, &z, reader, data, chunkname);
    ParserS p;
    p.z = &z;
    p.name = chunkname;
    p.binary = false;
    int status = pcall(
        L,
        [](lua_State* L1, void* ud) {
            ParserS* ps = static_cast<ParserS*>(ud);
            ps->binary = ps->z->lookahead() == LUA_SIGNATURE[0];
            fparser(L1, ud);
        },
        &p, savestack(L, L->top), 0);
    if (status == LUA_ERRRUN) status = LUA_ERRSYNTAX;  // a refused binary chunk
    return status;
}

// Only a script function without upvalues can be written: a chunk has no way to carry the
// values its upvalues hold.
int lua_dump(lua_State* L, lua_Chunkwriter writer, void* data) {
    TValue* o = L->top - 1;
    if (L->top <= L->base || !ttisfunction(o) || clvalue(o)->c.isC || clvalue(o)->l.nupvalues != 0) return 0;
    return dump(L, clvalue(o)->l.p, writer, data) == 0 ? 1 : 0;
}

// ---- coroutines --------------------------------------------------------------------------

int lua_resume(lua_State* L, int nargs) {
    if (nargs < 0 || nargs > L->top - L->base) return LUA_ERRRUN;
    // The run protects itself: only a refusal, whose message is a new string, needs a
    // protected region around it.
    if (canresume(L, nargs)) return resume(L, nargs);
    int status = LUA_ERRRUN;
    guarded(L, [&] { status = resume(L, nargs); });
    return status;
}

int lua_yield(lua_State* L, int nresults) {
    if (L->nny > 0) {
        guarded(L, [&] { runerror(L, "attempt to yield across metamethod/C-call boundary"); });
        return 0;
    }
    if (nresults < 0 || nresults > L->top - L->base) nresults = static_cast<int>(L->top - L->base);
    L->base = L->top - nresults;  // only the yielded values stay visible to the resumer
    L->status = kThreadYield;
    L->ci->yielded = 1;
    return -1;
}

int lua_isyielded(lua_State* L) { return L->status == kThreadYield && L->ci != L->base_ci && L->ci->yielded; }

int lua_canyield(lua_State* L) { return L->running && L->nny == 0; }

// ---- garbage collection ------------------------------------------------------------------

int lua_getgcthreshold(lua_State* L) {
    size_t t = G(L)->GCthreshold >> 10;
    return t > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(t);
}

int lua_getgccount(lua_State* L) { return static_cast<int>(G(L)->nblocks >> 10); }

void lua_setgcthreshold(lua_State* L, int newthreshold) {
    if (newthreshold < 0) newthreshold = 0;
    G(L)->GCthreshold = static_cast<size_t>(newthreshold) << 10;
    guarded(L, [&] { gccheck(L); });
    shrinkidle(L);
}

// ---- miscellaneous -----------------------------------------------------------------------

const char* lua_version(void) { return LUA_VERSION; }

int lua_error(lua_State* L) {
    apichecknelems(L, 1);
    guarded(L, [&] { errormsg(L); });
    return 0;
}

int lua_next(lua_State* L, int idx) {
    apichecknelems(L, 1);
    int more = 0;
    guarded(L, [&] {
        const TValue* t = index2val(L, idx);
        if (!ttistable(t)) runerror(L, "table expected");
        checkstack(L, 1);
        more = next(L, hvalue(t), L->top - 1);
        if (more) {
            L->top++;
        } else {
            L->top--;
        }
    });
    return more;
}

void lua_concat(lua_State* L, int n) {
    apichecknelems(L, n);
    guarded(L, [&] {
        if (n >= 2) {
            gccheck(L);
            concat(L, n, static_cast<int>(L->top - L->base) - 1);
            L->top -= n - 1;
        } else if (n == 0) {
            setsvalue(L->top, newlstr(L, "", 0));
            apiincrtop(L);
        }
    });
}

void* lua_newuserdata(lua_State* L, size_t size) {
    void* p = nullptr;
    guarded(L, [&] {
        gccheck(L);
        Udata* u = newudata(L, size);
        setuvalue(L->top, u);
        apiincrtop(L);
        p = u->data();
    });
    return p;
}

void lua_pushlwstring(lua_State* L, const lua_WChar* s, size_t len) {
    guarded(L, [&] {
        gccheck(L);
        setwsvalue(L->top, newlwstr(L, s, len));
        apiincrtop(L);
    });
}

void lua_pushwstring(lua_State* L, const lua_WChar* s) {
    if (s == nullptr) {
        lua_pushnil(L);
        return;
    }
    size_t len = 0;
    while (s[len] != 0) len++;
    lua_pushlwstring(L, s, len);
}

void lua_pushtypemetatable(lua_State* L, int tag) {
    guarded(L, [&] {
        // Tag 0 (nil) has no type table and pushes nil, like any tag out of range.
        if (tag >= LUA_TBOOLEAN && tag <= LUA_TWSTRING + 1) {
            setobj(L->top, &G(L)->typemt[tag]);
        } else {
            setnilvalue(L->top);
        }
        apiincrtop(L);
    });
}

void lua_settypemetatable(lua_State* L, int tag) {
    if (L->top <= L->base) return;
    TValue* mt = L->top - 1;
    if (ttistable(mt) && tag >= LUA_TBOOLEAN && tag <= LUA_TWSTRING + 1) setobj(&G(L)->typemt[tag], mt);
    L->top--;
}

int lua_tablelength(lua_State* L, int idx) {
    const TValue* o = index2val(L, idx);
    if (!ttistable(o)) return 0;
    Table* t = hvalue(o);
    auto clamp = [](double d) {
        if (!(d > 0)) return 0;
        return d >= 2147483647.0 ? 2147483647 : static_cast<int>(d);
    };
    const TValue* n = &kNilObject;
    guarded(L, [&] { n = getstr(t, newliteral(L, "n")); });
    if (ttisnumber(n)) return clamp(nvalue(n));
    int len = 0;
    for (int i = t->sizearray; i > 0; i--) {
        if (!ttisnil(&t->array[i - 1])) {
            len = i;
            break;
        }
    }
    for (int i = 0; i < sizenode(t); i++) {
        const Node* node = &t->node[i];
        if (ttisnumber(&node->key) && !ttisnil(&node->val)) {
            int k = clamp(nvalue(&node->key));
            if (k > len) len = k;
        }
    }
    return len;
}

void lua_pushwindowref(lua_State* L, void* p) {
    guarded(L, [&] {
        gccheck(L);
        Udata* u = newref(L, sizeof(void*), kRefLen);
        std::memcpy(u->data(), &p, sizeof(p));
        setuvalue(L->top, u);
        apiincrtop(L);
    });
}

namespace {

// The kind of references released through release; -1 when it has none.
int refkindof(const global_State* g, lua_Release release) {
    if (release == nullptr) return -1;
    for (int k = 0; k < global_State::kMaxRefKinds; k++) {
        if (g->refkinds[k].release == release) return k;
    }
    return -1;
}

// The general push: it may collect, allocate from the system or grow the stack, any of
// which can raise. Out of line, so the push that cannot raise saves no registers. A reference
// of a kind gets its kind's metatable as it is made: every message a script gets is one, and
// a metatable fetched and set through the interface would cost as much again.
[[gnu::noinline]] void pushownedrefguarded(lua_State* L, void* p, lua_Release release) {
    guarded(L, [&] {
        gccheck(L);
        const int kind = refkindof(G(L), release);
        Udata* u;
        if (kind >= 0) {
            u = initcompactref(L, newblock(L, sizeof(Udata)), kind, p);
        } else {
            u = newref(L, sizeof(OwnedRef), kOwnedRefLen);
            const OwnedRef ref{p, release};
            std::memcpy(u->data(), &ref, sizeof(ref));
        }
        setuvalue(L->top, u);
        apiincrtop(L);
    });
}

}  // namespace

void lua_pushownedref(lua_State* L, void* p, lua_Release release) {
    // A script is handed one for every message it waits for, from outside every protected
    // call. When no collection is due, the stack has room and a freed block of the size is
    // there to take, nothing of the push can raise, and it needs no protected region.
    global_State* g = G(L);
    if (g->nblocks < g->GCthreshold && L->top < L->stack_last) {
        const int kind = refkindof(g, release);
        if (kind >= 0) {
            if (void* block = takefreeblock(L, sizeof(Udata))) {
                setuvalue(L->top, initcompactref(L, block, kind, p));
                L->top++;
                return;
            }
        }
    }
    pushownedrefguarded(L, p, release);
}

void* lua_toownedref(lua_State* L, int idx, lua_Release release) {
    const TValue* o = index2val(L, idx);
    if (!ttisuserdata(o) || !isownedref(uvalue(o)) || release == nullptr) return nullptr;
    const OwnedRef ref = ownedref(G(L), uvalue(o));
    return ref.release == release ? ref.p : nullptr;
}

int lua_setrefkind(lua_State* L, lua_Release release) {
    apichecknelems(L, 1);
    Table* mt = ttistable(L->top - 1) ? hvalue(L->top - 1) : nullptr;
    L->top--;
    if (mt == nullptr || release == nullptr) return 0;
    global_State::RefKind* free = nullptr;
    for (global_State::RefKind& kind : G(L)->refkinds) {
        if (kind.release == release) {
            kind.metatable = mt;
            return 1;
        }
        if (kind.release == nullptr && free == nullptr) free = &kind;
    }
    if (free == nullptr) return 0;
    *free = {release, mt};
    return 1;
}

int lua_pushupvalues(lua_State* L) {
    if (L->ci == L->base_ci || !clvalue(L->ci->func)->c.isC) return 0;
    Closure* func = clvalue(L->ci->func);
    int n = func->c.nupvalues;
    guarded(L, [&] {
        checkstack(L, n);
        for (int i = 0; i < n; i++) setobj(L->top++, &func->c.upvalue[i]);
    });
    return n;
}

int lua_sethook(lua_State* L, lua_Hook func, int mask, int count) {
    if (func == nullptr || (mask & LUA_MASKCOUNT) == 0 || count <= 0) {
        func = nullptr;
        count = 0;
    }
    L->hook = func;
    L->basehookcount = count;
    L->hookcount = count;
    return 1;
}

int lua_getstack(lua_State* L, int level, lua_Debug* ar) { return getstack(L, level, ar); }

int lua_getinfo(lua_State* L, const char* what, lua_Debug* ar) {
    int r = 0;
    guarded(L, [&] { r = getinfo(L, what, ar); });
    return r;
}
