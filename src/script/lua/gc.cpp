#include "script/lua/gc.h"

#include "script/lua/call.h"
#include "script/lua/func.h"
#include "script/lua/memory.h"
#include "script/lua/meta.h"
#include "script/lua/strings.h"
#include "script/lua/table.h"

namespace luai {

namespace {

constexpr uint8_t kMarked = 1;
constexpr uint8_t kFixed = 2;      // reserved words, event names: never collected
constexpr uint8_t kFinalized = 4;  // userdata whose finalizer ran or that has none
constexpr uint8_t kKeyWeak = 8;
constexpr uint8_t kValueWeak = 16;

inline bool ismarked(const GCObject* o) { return (o->marked & (kMarked | kFixed)) != 0; }

struct Marker {
    global_State* g;
    GCObject* gray = nullptr;
    GCObject* weak = nullptr;

    void markobject(GCObject* o) {
        if (o == nullptr || (o->marked & kMarked)) return;
        o->marked |= kMarked;
        switch (o->tt) {
            case kTString:
            case kTWString: break;
            case kTUserdata: {
                Udata* u = reinterpret_cast<Udata*>(o);
                if (u->metatable) markobject(reinterpret_cast<GCObject*>(u->metatable));
                break;
            }
            case kTUpval: {
                UpVal* uv = reinterpret_cast<UpVal*>(o);
                markvalue(uv->v);
                break;
            }
            case kTFunction:
                reinterpret_cast<Closure*>(o)->c.gclist = gray;
                gray = o;
                break;
            case kTTable:
                reinterpret_cast<Table*>(o)->gclist = gray;
                gray = o;
                break;
            case kTThread:
                reinterpret_cast<lua_State*>(o)->gclist = gray;
                gray = o;
                break;
            case kTProto:
                reinterpret_cast<Proto*>(o)->gclist = gray;
                gray = o;
                break;
            default: break;
        }
    }
    void markvalue(const TValue* v) {
        if (iscollectable(v)) markobject(v->v.gc);
    }

    void traversetable(Table* h) {
        if (h->metatable) markobject(reinterpret_cast<GCObject*>(h->metatable));
        bool weakkey = false, weakvalue = false;
        h->marked &= static_cast<uint8_t>(~(kKeyWeak | kValueWeak));
        // Every table has a metatable (at least the table type table): the metatable's cache of
        // absent events keeps this lookup cheap.
        const TValue* mode = nullptr;
        if (h->metatable && !(h->metatable->flags & (1u << TM_MODE)))
            mode = gettm(h->metatable, TM_MODE, g->tmname[TM_MODE]);
        if (mode) {
            if (ttisstring(mode)) {
                weakkey = std::strchr(getstr(tsvalue(mode)), 'k') != nullptr;
                weakvalue = std::strchr(getstr(tsvalue(mode)), 'v') != nullptr;
                if (weakkey || weakvalue) {
                    h->marked |= static_cast<uint8_t>((weakkey ? kKeyWeak : 0) | (weakvalue ? kValueWeak : 0));
                    h->gclist = weak;
                    weak = reinterpret_cast<GCObject*>(h);
                }
            }
        }
        if (!weakvalue) {
            for (int i = 0; i < h->sizearray; i++) markvalue(&h->array[i]);
        } else {
            for (int i = 0; i < h->sizearray; i++) {
                if (ttisanystring(&h->array[i])) markvalue(&h->array[i]);
            }
        }
        int n = sizenode(h);
        for (int i = 0; i < n; i++) {
            Node* node = &h->node[i];
            if (ttisnil(&node->val)) continue;
            // Strings are values, never cleared from weak tables: they are always kept.
            if (!weakkey || ttisanystring(&node->key)) markvalue(&node->key);
            if (!weakvalue || ttisanystring(&node->val)) markvalue(&node->val);
        }
    }

    void traverseclosure(Closure* cl) {
        if (cl->c.env) markobject(reinterpret_cast<GCObject*>(cl->c.env));
        if (cl->c.isC) {
            for (int i = 0; i < cl->c.nupvalues; i++) markvalue(&cl->c.upvalue[i]);
        } else {
            markobject(reinterpret_cast<GCObject*>(cl->l.p));
            for (int i = 0; i < cl->l.nupvalues; i++) markobject(reinterpret_cast<GCObject*>(cl->l.upvals[i]));
        }
    }

    void traversestack(lua_State* L1) {
        markvalue(&L1->gt);
        // Only the slots below the top are live: registers above it belong to frames that
        // are calling out (their temporaries are dead) or to no frame at all. They are
        // cleared so they hold nothing stale later.
        TValue* o;
        for (o = L1->stack; o < L1->top; o++) markvalue(o);
        TValue* end = L1->stack + L1->stacksize;
        for (; o < end; o++) setnilvalue(o);
    }

    void traverseproto(Proto* f) {
        if (f->source) markobject(reinterpret_cast<GCObject*>(f->source));
        for (int i = 0; i < f->sizek; i++) markvalue(&f->k[i]);
        for (int i = 0; i < f->sizeupvalues; i++) {
            if (f->upvalues[i]) markobject(reinterpret_cast<GCObject*>(f->upvalues[i]));
        }
        for (int i = 0; i < f->sizep; i++) {
            if (f->p[i]) markobject(reinterpret_cast<GCObject*>(f->p[i]));
        }
        for (int i = 0; i < f->sizelocvars; i++) {
            if (f->locvars[i].varname) markobject(reinterpret_cast<GCObject*>(f->locvars[i].varname));
        }
    }

    void propagate() {
        while (gray) {
            GCObject* o = gray;
            switch (o->tt) {
                case kTTable:
                    gray = reinterpret_cast<Table*>(o)->gclist;
                    traversetable(reinterpret_cast<Table*>(o));
                    break;
                case kTFunction:
                    gray = reinterpret_cast<Closure*>(o)->c.gclist;
                    traverseclosure(reinterpret_cast<Closure*>(o));
                    break;
                case kTThread:
                    gray = reinterpret_cast<lua_State*>(o)->gclist;
                    traversestack(reinterpret_cast<lua_State*>(o));
                    break;
                case kTProto:
                    gray = reinterpret_cast<Proto*>(o)->gclist;
                    traverseproto(reinterpret_cast<Proto*>(o));
                    break;
                default: gray = nullptr; break;
            }
        }
    }
};

bool iscleared(const TValue* o, bool iskey) {
    if (!iscollectable(o)) return false;
    if (ttisanystring(o)) return false;
    GCObject* gc = o->v.gc;
    if (!ismarked(gc)) return true;
    // A userdata waiting for its finalizer is gone as a value.
    return !iskey && ttisuserdata(o) && (gc->marked & kFinalized);
}

void clearweak(GCObject* l) {
    while (l) {
        Table* h = reinterpret_cast<Table*>(l);
        bool weakkey = h->marked & kKeyWeak;
        bool weakvalue = h->marked & kValueWeak;
        if (weakvalue) {
            for (int i = 0; i < h->sizearray; i++) {
                if (iscleared(&h->array[i], false)) setnilvalue(&h->array[i]);
            }
        }
        int n = sizenode(h);
        for (int i = 0; i < n; i++) {
            Node* node = &h->node[i];
            if (ttisnil(&node->val)) continue;
            if ((weakkey && iscleared(&node->key, true)) || (weakvalue && iscleared(&node->val, false)))
                setnilvalue(&node->val);
        }
        l = h->gclist;
    }
}

// The objects of owned references a sweep frees, released a few references later: a
// reference's object has lain untouched since it was made, and its line is fetched while the
// sweep goes on through the next references instead of as the release reads it.
class DelayedReleases {
public:
    DelayedReleases() = default;
    DelayedReleases(const DelayedReleases&) = delete;
    DelayedReleases& operator=(const DelayedReleases&) = delete;
    ~DelayedReleases() {
        const int oldest = (mNext + kDepth - mCount) % kDepth;
        for (int i = 0; i < mCount; i++) Release(mRefs[(oldest + i) % kDepth]);
    }
    void Add(const OwnedRef& ref) {
        if (ref.release == nullptr) return;
        __builtin_prefetch(ref.p);
        if (mCount == kDepth) {
            Release(mRefs[mNext]);
        } else {
            mCount++;
        }
        mRefs[mNext] = ref;
        mNext = (mNext + 1) % kDepth;
    }

private:
    static void Release(const OwnedRef& ref) { ref.release(ref.p); }
    static constexpr int kDepth = 8;
    OwnedRef mRefs[kDepth] = {};
    int mNext = 0;
    int mCount = 0;
};

void freeobj(lua_State* L, GCObject* o, DelayedReleases& releases) {
    switch (o->tt) {
        case kTProto: freeproto(L, reinterpret_cast<Proto*>(o)); break;
        case kTFunction: freeclosure(L, reinterpret_cast<Closure*>(o)); break;
        case kTUpval: freemem(L, o, sizeof(UpVal)); break;
        case kTTable: freetable(L, reinterpret_cast<Table*>(o)); break;
        case kTThread: freethread(L, reinterpret_cast<lua_State*>(o)); break;
        case kTUserdata: {
            Udata* u = reinterpret_cast<Udata*>(o);
            if (isownedref(u)) releases.Add(ownedref(G(L), u));
            freemem(L, o, sizeudata(u));
            break;
        }
        default: break;
    }
}

void unmarkopenupvals(lua_State* L1) {
    for (GCObject* up = L1->openupval; up; up = up->next) up->marked &= static_cast<uint8_t>(~kMarked);
}

// Frees unmarked objects of a list (all of them when `all`), clearing the marks of the rest.
void sweeplist(lua_State* L, GCObject** p, bool all) {
    DelayedReleases releases;
    GCObject* curr;
    while ((curr = *p) != nullptr) {
        if (!all && ismarked(curr)) {
            curr->marked &= static_cast<uint8_t>(~kMarked);
            if (curr->tt == kTThread) unmarkopenupvals(reinterpret_cast<lua_State*>(curr));
            p = &curr->next;
        } else {
            *p = curr->next;
            freeobj(L, curr, releases);
        }
    }
}

// An unmarked string is dead; a marked one loses its mark for the next cycle.
bool deadstring(TString* ts) {
    GCObject* o = reinterpret_cast<GCObject*>(ts);
    if (!ismarked(o)) return true;
    o->marked &= static_cast<uint8_t>(~kMarked);
    return false;
}

bool anystring(TString*) { return true; }

void sweepstrings(lua_State* L, bool all) { sweepstringtable(L, all ? anystring : deadstring); }

// Moves userdata that have a finalizer to the waiting list: the unreachable ones, or all
// of them when the state closes. The others are marked as needing none. References that own
// their objects are not on the list (freeing one releases its object, at no cost of a script
// call). Returns the bytes of the userdata moved.
size_t separateudata(lua_State* L, bool all) {
    size_t moved = 0;
    global_State* g = G(L);
    GCObject** p = &g->rootudata;
    GCObject** lastcollected = &g->tmudata;
    while (*lastcollected) lastcollected = &(*lastcollected)->next;
    GCObject* curr;
    while ((curr = *p) != nullptr) {
        Udata* u = reinterpret_cast<Udata*>(curr);
        if ((!all && ismarked(curr)) || (curr->marked & kFinalized)) {
            p = &curr->next;
        } else if (fasttm(L, u->metatable, TM_GC) == nullptr) {
            curr->marked |= kFinalized;
            p = &curr->next;
        } else {
            curr->marked |= kFinalized;
            *p = curr->next;
            curr->next = nullptr;
            *lastcollected = curr;
            lastcollected = &curr->next;
            moved += sizeudata(u);
        }
    }
    return moved;
}

// Calls the finalizers of the waiting userdata in turn until the list is empty or one fails.
void runfinalizers(lua_State* L, void*) {
    global_State* g = G(L);
    while (g->tmudata) {
        GCObject* o = g->tmudata;
        Udata* u = reinterpret_cast<Udata*>(o);
        g->tmudata = o->next;
        // Back to the ordinary list: it is freed by a later cycle once unreachable.
        o->next = g->rootudata;
        g->rootudata = o;
        const TValue* tm = fasttm(L, u->metatable, TM_GC);
        if (tm == nullptr || !ttisfunction(tm)) continue;
        checkstack(L, 2);
        setobj(L->top, tm);
        setuvalue(L->top + 1, u);
        L->top += 2;
        call(L, L->top - 2, 0);
    }
}

// One protected region serves every finalizer of the collection; a failing finalizer ends
// only its own call (it is off the list by then), and the rest run in a fresh region.
void callgcTMs(lua_State* L) {
    global_State* g = G(L);
    while (g->tmudata) {
        ptrdiff_t oldtop = savestack(L, L->top);
        pcall(L, runfinalizers, nullptr, oldtop, 0);
        L->top = restorestack(L, oldtop);
    }
}

}  // namespace

void collectgarbage(lua_State* L) {
    global_State* g = G(L);
    g->collecting = true;
    Marker m{g};
    m.markobject(reinterpret_cast<GCObject*>(g->mainthread));
    m.markvalue(&g->registry);
    for (const TValue& mt : g->typemt) m.markvalue(&mt);
    if (g->defaultmt) m.markobject(reinterpret_cast<GCObject*>(g->defaultmt));
    for (const global_State::RefKind& kind : g->refkinds) m.markobject(reinterpret_cast<GCObject*>(kind.metatable));
    // The running thread may be reachable only from the C stack of its resumer.
    m.markobject(reinterpret_cast<GCObject*>(L));
    m.propagate();
    const size_t finalizing = separateudata(L, false);
    for (GCObject* o = g->tmudata; o; o = o->next) m.markobject(o);
    m.propagate();
    clearweak(m.weak);
    sweepstrings(L, false);
    sweeplist(L, &g->rootgc, false);
    sweeplist(L, &g->rootudata, false);
    for (GCObject* o = g->tmudata; o; o = o->next) o->marked &= static_cast<uint8_t>(~kMarked);
    g->mainthread->marked &= static_cast<uint8_t>(~kMarked);
    unmarkopenupvals(g->mainthread);
    // Upvalues closed while freeing dead threads join the ordinary list unmarked.
    while (g->pendingUpvals) {
        GCObject* o = g->pendingUpvals;
        g->pendingUpvals = o->next;
        o->marked &= static_cast<uint8_t>(~kMarked);
        o->next = g->rootgc;
        g->rootgc = o;
    }
    if (g->strt.nuse < static_cast<uint32_t>(g->strt.size / 8) && g->strt.size > 64) {
        try {
            resizestrtab(L, g->strt.size / 2);
        } catch (const LuaThrow&) {
            // The larger table keeps working.
        }
    }
    // The userdata whose finalizers are about to run are freed by the next cycle: they do not
    // count as survivors, or every cycle would wait longer than the one before (a state that
    // keeps making such userdata, as every window message does, would grow without end).
    g->GCthreshold = 2 * g->nblocks - finalizing;
    callgcTMs(L);
    g->collecting = false;
}

void callallgcTM(lua_State* L) {
    global_State* g = G(L);
    // Every userdata with a finalizer gets it called, reachable or not.
    separateudata(L, true);
    g->collecting = true;
    callgcTMs(L);
    g->collecting = false;
}

void freeall(lua_State* L) {
    global_State* g = G(L);
    sweeplist(L, &g->rootgc, true);
    sweeplist(L, &g->rootudata, true);
    sweeplist(L, &g->tmudata, true);
    DelayedReleases releases;
    while (g->pendingUpvals) {
        GCObject* o = g->pendingUpvals;
        g->pendingUpvals = o->next;
        freeobj(L, o, releases);
    }
    sweeplist(L, &g->rootgc, true);
    sweepstrings(L, true);
}

}  // namespace luai
