#include "script/lua/table.h"

#include <cmath>

#include "core/Assert.h"
#include "script/lua/call.h"
#include "script/lua/debuginfo.h"
#include "script/lua/memory.h"
#include "script/lua/meta.h"
#include "script/lua/vm.h"

namespace luai {

// All empty hash parts share this node, so an empty table allocates nothing for it.
static Node gDummyNode = {{{nullptr}, kTNil}, {{nullptr}, kTNil}, nullptr};

constexpr int kMaxBits = 26;  // array parts and hash parts stay below 2^26 entries

static inline Node* gnode(Table* t, int i) { return &t->node[i]; }

static inline Node* hashpow2(Table* t, uint32_t h) {
    return gnode(t, static_cast<int>(h & static_cast<uint32_t>(sizenode(t) - 1)));
}

// Numbers and addresses have poor low bits: the high half is folded into the low one and the
// result spread by a multiplication with a large odd constant, whose top bits pick the node
// (much cheaper than a remainder).
static inline Node* hashmix(Table* t, uint64_t bits) {
    if (t->lsizenode == 0) return gnode(t, 0);
    return gnode(t, static_cast<int>(((bits ^ (bits >> 32)) * 0x9E3779B97F4A7C15ull) >> (64 - t->lsizenode)));
}

static inline Node* hashnum(Table* t, double n) {
    if (n == 0) n = 0;  // +0 and -0 are the same key
    uint64_t bits;
    std::memcpy(&bits, &n, sizeof(bits));
    return hashmix(t, bits);
}

static Node* mainposition(Table* t, const TValue* key) {
    switch (key->tt) {
        case kTNumber: return hashnum(t, nvalue(key));
        case kTString:
        case kTWString: return hashpow2(t, tsvalue(key)->hash);
        case kTBoolean: return hashpow2(t, static_cast<uint32_t>(key->v.b));
        default: return hashmix(t, reinterpret_cast<uintptr_t>(key->v.p));
    }
}

static inline bool rawequalkey(const TValue* a, const TValue* b) {
    if (a->tt != b->tt) return false;
    switch (a->tt) {
        case kTNil: return true;
        case kTNumber: return nvalue(a) == nvalue(b);
        case kTBoolean: return a->v.b == b->v.b;
        default: return a->v.p == b->v.p;
    }
}

// The array index of a key, or 0 when it is not a positive integer.
static inline int arrayindex(const TValue* key) {
    if (ttisnumber(key)) {
        double n = nvalue(key);
        if (n >= 1 && n <= static_cast<double>(1 << kMaxBits)) {
            int k = static_cast<int>(n);
            if (static_cast<double>(k) == n) return k;
        }
    }
    return 0;
}

// Nil and an empty node are all zero bits, so fresh parts come zeroed instead of filled.
static_assert(kTNil == 0, "a zeroed value is nil");

static void setarrayvector(lua_State* L, Table* t, int size) {
    if (t->sizearray == 0 && size > 0) {
        TV_ASSERT(t->array == nullptr);
        t->array = newzerovector<TValue>(L, static_cast<size_t>(size));
    } else {
        t->array = reallocvector<TValue>(L, t->array, t->sizearray, size);
        for (int i = t->sizearray; i < size; i++) setnilvalue(&t->array[i]);
    }
    t->sizearray = size;
}

// Gives the table a hash part of at least `count` nodes (none for 0).
static void setnodevector(lua_State* L, Table* t, int count) {
    if (count == 0) {
        t->node = &gDummyNode;
        t->lsizenode = 0;
        t->firstfree = nullptr;  // no free node: the next insertion rehashes
        return;
    }
    int lsize = ceillog2(static_cast<unsigned>(count));
    if (lsize > kMaxBits) runerror(L, "table overflow");
    int size = 1 << lsize;
    t->node = newzerovector<Node>(L, static_cast<size_t>(size));
    t->lsizenode = static_cast<uint8_t>(lsize);
    t->firstfree = gnode(t, size - 1);
}

static void freenodes(lua_State* L, Node* nodes, int lsize) {
    if (nodes != &gDummyNode) freearray(L, nodes, size_t(1) << lsize);
}

// Counts the integer keys by power-of-two slices, to choose the array size that is more
// than half full.
static void numuse(const Table* t, int* nums, int* narray, int* nhash) {
    int totaluse = 0, arrayuse = 0;
    int i = 0;
    int lim = 1;
    for (int lg = 0; lg <= kMaxBits; lg++) {
        int ttlg = 0;
        int slicelim = lim < t->sizearray ? lim : t->sizearray;
        for (; i < slicelim; i++) {
            if (!ttisnil(&t->array[i])) ttlg++;
        }
        nums[lg] += ttlg;
        arrayuse += ttlg;
        lim *= 2;
        if (i >= t->sizearray) break;
    }
    totaluse = arrayuse;
    for (int j = sizenode(t) - 1; j >= 0; j--) {
        Node* n = &t->node[j];
        if (!ttisnil(&n->val)) {
            int k = arrayindex(&n->key);
            if (k) {
                nums[ceillog2(static_cast<unsigned>(k))]++;
                arrayuse++;
            }
            totaluse++;
        }
    }
    *narray = arrayuse;
    *nhash = totaluse;
}

// The array size that keeps the array part more than half full, and how many integer keys
// it takes in.
static int computesizes(const int* nums, int nintkeys, int* inarray) {
    int a = 0, nopt = 0;
    *inarray = 0;
    for (int i = 0, twotoi = 1; i <= kMaxBits && twotoi / 2 < nintkeys; i++, twotoi *= 2) {
        a += nums[i];
        if (a > twotoi / 2) {
            nopt = twotoi;
            *inarray = a;
        }
    }
    return nopt;
}

static void resize(lua_State* L, Table* t, int nasize, int nhcount);

static void rehash(lua_State* L, Table* t, const TValue* extra) {
    int nums[kMaxBits + 1] = {0};
    int nintkeys, total;
    numuse(t, nums, &nintkeys, &total);
    int k = arrayindex(extra);
    if (k) {
        nums[ceillog2(static_cast<unsigned>(k))]++;
        nintkeys++;
    }
    total++;
    int inarray;
    int nasize = computesizes(nums, nintkeys, &inarray);
    resize(L, t, nasize, total - inarray);
}

static void resize(lua_State* L, Table* t, int nasize, int nhcount) {
    int oldasize = t->sizearray;
    int oldlsize = t->lsizenode;
    Node* oldnodes = t->node;
    int oldnsize = oldnodes == &gDummyNode ? 0 : sizenode(t);
    if (nasize > oldasize) setarrayvector(L, t, nasize);
    setnodevector(L, t, nhcount);
    if (nasize < oldasize) {
        // Move the values beyond the new array size into the hash part first.
        t->sizearray = nasize;
        for (int i = nasize; i < oldasize; i++) {
            if (!ttisnil(&t->array[i])) setobj(setnum(L, t, i + 1), &t->array[i]);
        }
        t->array = reallocvector<TValue>(L, t->array, oldasize, nasize);
    }
    for (int i = oldnsize - 1; i >= 0; i--) {
        Node* old = &oldnodes[i];
        if (!ttisnil(&old->val)) setobj(settable(L, t, &old->key), &old->val);
    }
    if (oldnsize) freenodes(L, oldnodes, oldlsize);
}

Table* newtable(lua_State* L, int narray, int lnhash) {
    // lnhash: 0 for no hash part, otherwise log2 of its size plus one.
    Table* t = static_cast<Table*>(mrealloc(L, nullptr, 0, sizeof(Table)));
    t->tt = kTTable;
    t->marked = 0;
    t->next = G(L)->rootgc;
    G(L)->rootgc = reinterpret_cast<GCObject*>(t);
    const TValue* tablemt = &G(L)->typemt[kTTable];
    t->metatable = ttistable(tablemt) ? hvalue(tablemt) : nullptr;
    t->flags = static_cast<uint8_t>(~kIndexKnown);  // every event absent, nothing else known
    t->indexnode = 0;
    t->array = nullptr;
    t->sizearray = 0;
    t->lsizenode = 0;
    t->node = &gDummyNode;
    t->firstfree = nullptr;
    t->gclist = nullptr;
    t->setnsize = -1;
    if (narray < 0) narray = 0;
    if (narray > (1 << kMaxBits)) narray = 1 << kMaxBits;
    if (lnhash < 0) lnhash = 0;
    if (lnhash > kMaxBits) lnhash = kMaxBits;
    setarrayvector(L, t, narray);
    setnodevector(L, t, lnhash == 0 ? 0 : 1 << (lnhash - 1));
    return t;
}

void freetable(lua_State* L, Table* t) {
    freenodes(L, t->node, t->lsizenode);
    freearray(L, t->array, t->sizearray);
    freemem(L, t, sizeof(Table));
}

const TValue* getnum(Table* t, int key) {
    if (static_cast<unsigned>(key) - 1u < static_cast<unsigned>(t->sizearray)) return &t->array[key - 1];
    double nk = key;
    for (Node* n = hashnum(t, nk); n; n = n->nextnode) {
        if (ttisnumber(&n->key) && nvalue(&n->key) == nk) return &n->val;
    }
    return &kNilObject;
}

const TValue* get(Table* t, const TValue* key) {
    switch (key->tt) {
        case kTString: return getstr(t, tsvalue(key));
        case kTNil: return &kNilObject;
        case kTNumber: {
            int k;
            if (numbertoint(nvalue(key), &k)) return getnum(t, k);
            [[fallthrough]];
        }
        default:
            for (Node* n = mainposition(t, key); n; n = n->nextnode) {
                if (rawequalkey(&n->key, key)) return &n->val;
            }
            return &kNilObject;
    }
}

static Node* getfreepos(Table* t) {
    if (t->firstfree == nullptr) return nullptr;
    while (t->firstfree >= t->node) {
        Node* n = t->firstfree--;
        if (ttisnil(&n->key)) return n;
    }
    t->firstfree = nullptr;
    return nullptr;
}

// Inserts a key known to be absent. A colliding node that is not in its own main position
// moves to a free node; otherwise the new key takes the free node.
static TValue* newkey(lua_State* L, Table* t, const TValue* key) {
    t->flags = 0;  // a new key may move nodes, or be an event
    Node* mp = mainposition(t, key);
    if (!ttisnil(&mp->val) || mp == &gDummyNode) {
        Node* n = getfreepos(t);
        if (n == nullptr) {
            rehash(L, t, key);
            return settable(L, t, key);
        }
        Node* othern = mainposition(t, &mp->key);
        if (othern != mp) {
            while (othern->nextnode != mp) othern = othern->nextnode;
            othern->nextnode = n;
            *n = *mp;
            mp->nextnode = nullptr;
            setnilvalue(&mp->val);
        } else {
            n->nextnode = mp->nextnode;
            mp->nextnode = n;
            mp = n;
        }
    }
    setobj(&mp->key, key);
    setnilvalue(&mp->val);
    return &mp->val;
}

TValue* settable(lua_State* L, Table* t, const TValue* key) {
    t->flags = 0;
    const TValue* p = get(t, key);
    if (p != &kNilObject) return const_cast<TValue*>(p);
    if (ttisnil(key)) runerror(L, "table index is nil");
    if (ttisnumber(key) && std::isnan(nvalue(key))) runerror(L, "table index is NaN");
    return newkey(L, t, key);
}

TValue* setnum(lua_State* L, Table* t, int key) {
    const TValue* p = getnum(t, key);
    if (p != &kNilObject) return const_cast<TValue*>(p);
    TValue k;
    setnvalue(&k, key);
    return newkey(L, t, &k);
}

TValue* setstr(lua_State* L, Table* t, TString* key) {
    t->flags = 0;
    const TValue* p = getstr(t, key);
    if (p != &kNilObject) return const_cast<TValue*>(p);
    TValue k;
    setsvalue(&k, key);
    return newkey(L, t, &k);
}

// The size field "n" counts when it is a number of at least 0 (truncated toward zero, as a
// numeric string too), then a size recorded by setn, else the elements from 1 to the first nil.
static int sizefield(Table* t, TString* n) {
    const TValue* field = getstr(t, n);
    if (ttisnil(field)) return -1;  // the common case: no field "n"
    TValue temp;
    const TValue* o = tonumber(field, &temp);
    if (o == nullptr) return -1;
    double d = nvalue(o);
    if (!(d > -1)) return -1;  // negative, or not a number at all
    return d >= 2147483647.0 ? 2147483647 : static_cast<int>(d);
}

int getn(lua_State* L, Table* t) {
    int n = sizefield(t, G(L)->fieldn);
    if (n >= 0) return n;
    if (t->setnsize >= 0) return t->setnsize;
    // Count up to the first nil: through the array part directly, then key by key.
    n = 0;
    while (n < t->sizearray && !ttisnil(&t->array[n])) n++;
    // Without a hash part no key past the array is there: an empty queue, asked for its size
    // at every wait for a message, is told at once.
    if (n < t->sizearray || t->node == &gDummyNode) return n;
    while (n < 2147483647 && !ttisnil(getnum(t, n + 1))) n++;
    return n;
}

void setn(lua_State* L, Table* t, int n) {
    if (sizefield(t, G(L)->fieldn) >= 0) {
        setnvalue(setstr(L, t, G(L)->fieldn), n);
    } else {
        t->setnsize = n;
    }
}

// Position of a key in the traversal order: array slots first, then nodes. -1 for nil.
static int findindex(lua_State* L, Table* t, const TValue* key) {
    if (ttisnil(key)) return -1;
    int i = arrayindex(key);
    if (i > 0 && i <= t->sizearray) return i - 1;
    for (Node* n = mainposition(t, key); n; n = n->nextnode) {
        if (rawequalkey(&n->key, key)) return static_cast<int>(n - t->node) + t->sizearray;
    }
    runerror(L, "invalid key for `next'");
}

bool next(lua_State* L, Table* t, TValue* key) {
    int i = findindex(L, t, key);
    for (i++; i < t->sizearray; i++) {
        if (!ttisnil(&t->array[i])) {
            setnvalue(key, i + 1);
            setobj(key + 1, &t->array[i]);
            return true;
        }
    }
    for (i -= t->sizearray; i < sizenode(t); i++) {
        if (!ttisnil(&t->node[i].val)) {
            setobj(key, &t->node[i].key);
            setobj(key + 1, &t->node[i].val);
            return true;
        }
    }
    return false;
}

}  // namespace luai
