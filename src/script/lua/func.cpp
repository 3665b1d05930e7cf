/*
 * Creates and frees the prototypes, closures and upvalues that running functions are made of.
 * Prototypes and closures join the collector's root list at birth, while an open upvalue stays on
 * its thread's own list and points into the stack. Closing it moves the value inside the upvalue
 * and hands it to the root list, so closures sharing it notice no change.
 */
#include "script/lua/func.h"

#include "core/Assert.h"

#include "script/lua/memory.h"

namespace luai {

static void link(lua_State* L, GCObject* o, int tt) {
    o->tt = static_cast<uint8_t>(tt);
    o->marked = 0;
    o->next = G(L)->rootgc;
    G(L)->rootgc = o;
}

Proto* newproto(lua_State* L) {
    Proto* f = static_cast<Proto*>(mrealloc(L, nullptr, 0, sizeof(Proto)));
    // Clearing has to come before link, which sets the type tag and list pointer in the same
    // memory.
    std::memset(static_cast<void*>(f), 0, sizeof(Proto));
    link(L, reinterpret_cast<GCObject*>(f), kTProto);
    return f;
}

// Only the arrays go: nested prototypes and strings are collectable objects of their own.
void freeproto(lua_State* L, Proto* f) {
    freearray(L, f->code, f->sizecode);
    freearray(L, f->p, f->sizep);
    freearray(L, f->k, f->sizek);
    freearray(L, f->lineinfo, f->sizelineinfo);
    freearray(L, f->locvars, f->sizelocvars);
    freearray(L, f->upvalues, f->sizeupvalues);
    freemem(L, f, sizeof(Proto));
}

Closure* newCclosure(lua_State* L, int nelems, Table* env) {
    Closure* c = static_cast<Closure*>(mrealloc(L, nullptr, 0, sizeCclosure(nelems)));
    link(L, reinterpret_cast<GCObject*>(c), kTFunction);
    c->c.isC = 1;
    c->c.nupvalues = static_cast<uint8_t>(nelems);
    c->c.gclist = nullptr;
    c->c.env = env;
    c->c.f = nullptr;
    for (int i = 0; i < nelems; i++) setnilvalue(&c->c.upvalue[i]);
    return c;
}

Closure* newLclosure(lua_State* L, int nelems, Table* env) {
    Closure* c = static_cast<Closure*>(mrealloc(L, nullptr, 0, sizeLclosure(nelems)));
    link(L, reinterpret_cast<GCObject*>(c), kTFunction);
    c->l.isC = 0;
    c->l.nupvalues = static_cast<uint8_t>(nelems);
    c->l.gclist = nullptr;
    c->l.env = env;
    c->l.p = nullptr;
    // The collector's markobject accepts null, so the closure can be traversed before its
    // prototype and upvalues are filled in.
    for (int i = 0; i < nelems; i++) c->l.upvals[i] = nullptr;
    return c;
}

void freeclosure(lua_State* L, Closure* c) {
    // The size is worked out again from nupvalues, so that count must not change after creation.
    size_t size = c->c.isC ? sizeCclosure(c->c.nupvalues) : sizeLclosure(c->l.nupvalues);
    freemem(L, c, size);
}

UpVal* findupval(lua_State* L, TValue* level) {
    // The open list is sorted by stack level, highest first.
    GCObject** pp = &L->openupval;
    UpVal* p;
    // Stops at the first upvalue below the slot, leaving pp at the link to insert into: with slots
    // 9 and 5 open, a request for 7 lands between them.
    while ((p = reinterpret_cast<UpVal*>(*pp)) != nullptr && p->v >= level) {
        if (p->v == level) return p;
        pp = &p->next;
    }
    UpVal* v = static_cast<UpVal*>(mrealloc(L, nullptr, 0, sizeof(UpVal)));
    v->tt = kTUpval;
    v->marked = 0;
    v->v = level;
    setnilvalue(&v->value);
    v->next = *pp;
    *pp = reinterpret_cast<GCObject*>(v);
    TV_ASSERT(level >= L->stack && level < L->stack_last + kExtraStack);
    return v;
}

void closeupvals(lua_State* L, TValue* level) {
    UpVal* p;
    while ((p = reinterpret_cast<UpVal*>(L->openupval)) != nullptr && p->v >= level) {
        setobj(&p->value, p->v);
        p->v = &p->value;
        // The list head must advance before next is reused for the root list.
        L->openupval = p->next;
        // Closed upvalues join the ordinary list of collectable objects.
        p->next = G(L)->rootgc;
        G(L)->rootgc = reinterpret_cast<GCObject*>(p);
    }
}

const char* getlocalname(const Proto* f, int n, int pc) {
    // Stopping at the first later startpc relies on locvars being in startpc order. With ranges
    // 0-10, 2-5 and 6-10 (end excluded), local 2 at pc 7 is the third entry, since the second has
    // ended.
    for (int i = 0; i < f->sizelocvars && f->locvars[i].startpc <= pc; i++) {
        if (pc < f->locvars[i].endpc) {
            n--;
            if (n == 0) return getstr(f->locvars[i].varname);
        }
    }
    return nullptr;
}

}  // namespace luai
