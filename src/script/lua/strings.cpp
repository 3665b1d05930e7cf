#include "script/lua/strings.h"

#include "script/lua/call.h"
#include "script/lua/memory.h"
#include "script/lua/vm.h"

#include <cstdio>

namespace luai {

static inline void placeslot(StringSlot* slots, int size, StringSlot slot) {
    uint32_t mask = static_cast<uint32_t>(size - 1);
    uint32_t i = slot.s()->hash & mask;
    while (!slots[i].empty()) i = (i + 1) & mask;
    slots[i] = slot;
}

void resizestrtab(lua_State* L, int newsize) {
    StringSlot* slots = newvector<StringSlot>(L, newsize);
    StringTable* tb = &G(L)->strt;
    for (int i = 0; i < newsize; i++) slots[i].bits = 0;
    for (int i = 0; i < tb->size; i++) {
        if (!tb->slots[i].empty()) placeslot(slots, newsize, tb->slots[i]);
    }
    freearray(L, tb->slots, tb->size);
    tb->size = newsize;
    tb->slots = slots;
}

// Places again, in order, the strings of the run of occupied slots from `first`: each lands at
// the first free slot from its home, which is never past its old slot (every string lies in
// the run of its home slot). Returns the run's length.
static uint32_t replacerun(StringSlot* slots, int size, uint32_t first) {
    uint32_t mask = static_cast<uint32_t>(size - 1);
    uint32_t length = 0;
    for (; !slots[(first + length) & mask].empty(); length++) {
        uint32_t i = (first + length) & mask;
        StringSlot slot = slots[i];
        slots[i].bits = 0;
        if (!slot.isremoved()) placeslot(slots, size, slot);
    }
    return length;
}

void sweepstringtable(lua_State* L, bool (*dead)(TString*)) {
    StringTable* tb = &G(L)->strt;
    int size = tb->size;
    if (size == 0) return;
    StringSlot* slots = tb->slots;
    // A collection frees few strings as a rule: where they were is kept to close the holes.
    constexpr int kNoted = 16;
    uint32_t noted[kNoted];
    int removed = 0;
    for (int i = 0; i < size; i++) {
        TString* ts = slots[i].s();
        if (ts != nullptr && dead(ts)) {
            slots[i] = StringSlot::removed();
            if (removed < kNoted) noted[removed] = static_cast<uint32_t>(i);
            removed++;
            tb->nuse--;
            freemem(L, ts, ts->tt == kTWString ? sizewstring(ts->len) : sizestring(ts->len));
        }
    }
    if (removed == 0) return;
    // A hole would cut short the probe sequences through it: only the runs of occupied slots
    // that held a freed string can have such a sequence, and only they are placed again.
    uint32_t mask = static_cast<uint32_t>(size - 1);
    if (removed <= kNoted) {
        for (int r = 0; r < removed; r++) {
            if (!slots[noted[r]].isremoved()) continue;  // its run is done
            uint32_t first = noted[r];
            while (!slots[(first - 1) & mask].empty()) first = (first - 1) & mask;
            replacerun(slots, size, first);
        }
        return;
    }
    uint32_t start = 0;
    while (!slots[start].empty()) start++;
    for (uint32_t k = 1; k <= static_cast<uint32_t>(size);) {
        uint32_t first = (start + k) & mask;
        if (slots[first].empty()) {
            k++;
            continue;
        }
        uint32_t length = 0;
        bool holes = false;
        for (; !slots[(first + length) & mask].empty(); length++) holes |= slots[(first + length) & mask].isremoved();
        k += holes ? replacerun(slots, size, first) : length;
    }
}

// Long strings are hashed on a sample of at most about 32 of their bytes.
static uint32_t hashbytes(const char* str, size_t l) {
    uint32_t h = static_cast<uint32_t>(l);
    size_t step = (l >> 5) + 1;
    for (size_t l1 = l; l1 >= step; l1 -= step) h = h ^ ((h << 5) + (h >> 2) + static_cast<unsigned char>(str[l1 - 1]));
    return h;
}

// Finds the interned string of this kind, hash and content, or makes it: `bytes` is the
// content's size, copied with a terminating zero unit of `unitsize` bytes.
static TString* intern(lua_State* L, int tt, const void* str, size_t len, size_t bytes, size_t unitsize, uint32_t h) {
    StringTable* tb = &G(L)->strt;
    uint32_t mask = static_cast<uint32_t>(tb->size - 1);
    uint32_t i = h & mask;
    for (; !tb->slots[i].empty(); i = (i + 1) & mask) {
        if (!tb->slots[i].maymatch(h)) continue;
        TString* ts = tb->slots[i].s();
        if (ts->hash == h && ts->tt == tt && ts->len == len && (bytes == 0 || std::memcmp(str, ts + 1, bytes) == 0))
            return ts;
    }
    const size_t size = sizeof(TString) + bytes + unitsize;
    TString* ts = static_cast<TString*>(mrealloc(L, nullptr, 0, size));
    if (!StringSlot::fits(ts)) {
        // Not on this host's user address space; refused as an allocation that failed.
        freemem(L, ts, size);
        throwerror(L, LUA_ERRMEM);
    }
    ts->next = nullptr;
    ts->tt = static_cast<uint8_t>(tt);
    ts->marked = 0;
    ts->reserved = 0;
    ts->hash = h;
    ts->len = static_cast<uint32_t>(len);
    char* data = reinterpret_cast<char*>(ts + 1);
    if (bytes) std::memcpy(data, str, bytes);
    std::memset(data + bytes, 0, unitsize);
    tb->slots[i] = StringSlot::make(ts, h);
    tb->nuse++;
    // At most three strings per four slots keeps the probe sequences short (and a state with
    // just its libraries in a table of 512 slots).
    if (tb->nuse > static_cast<uint32_t>(tb->size / 4 * 3) && tb->size <= (1 << 29)) resizestrtab(L, tb->size * 2);
    return ts;
}

TString* newlstr(lua_State* L, const char* str, size_t l) {
    if (l >= 0xFFFFFFF0u) throwerror(L, LUA_ERRMEM);
    return intern(L, kTString, str, l, l, 1, hashbytes(str, l));
}

// Wide strings share the string table; the hash samples units the way narrow strings
// sample bytes.
static uint32_t hashunits(const char16_t* str, size_t l) {
    uint32_t h = static_cast<uint32_t>(l);
    size_t step = (l >> 5) + 1;
    for (size_t l1 = l; l1 >= step; l1 -= step) h = h ^ ((h << 5) + (h >> 2) + str[l1 - 1]);
    return h;
}

TString* newlwstr(lua_State* L, const char16_t* str, size_t l) {
    if (l >= 0x7FFFFFF0u) throwerror(L, LUA_ERRMEM);
    return intern(L, kTWString, str, l, l * 2, 2, hashunits(str, l));
}

TString* widenbytes(lua_State* L, const char* s, size_t len) {
    char16_t* units = reinterpret_cast<char16_t*>(openbuffer(L, len * 2 + 2));
    for (size_t i = 0; i < len; i++) units[i] = static_cast<unsigned char>(s[i]);
    return newlwstr(L, units, len);
}

char* openbuffer(lua_State* L, size_t n) {
    global_State* g = G(L);
    if (n > g->buffsize) {
        if (n < 32) n = 32;
        g->buff = reallocvector<char>(L, g->buff, g->buffsize, n);
        g->buffsize = n;
    }
    return g->buff;
}

static void pushstr(lua_State* L, const char* s, size_t len) {
    setsvalue(L->top, newlstr(L, s, len));
    incr_top(L);
}

const char* pushvfstring(lua_State* L, const char* fmt, va_list argp) {
    int n = 0;  // pieces pushed
    for (;;) {
        const char* e = std::strchr(fmt, '%');
        if (e == nullptr) break;
        pushstr(L, fmt, static_cast<size_t>(e - fmt));
        n++;
        switch (e[1]) {
            case 's': {
                const char* s = va_arg(argp, const char*);
                if (s == nullptr) s = "(null)";
                pushstr(L, s, std::strlen(s));
                break;
            }
            case 'c': {
                char buff = static_cast<char>(va_arg(argp, int));
                pushstr(L, &buff, 1);
                break;
            }
            case 'd': {
                char buff[16];
                int len = std::snprintf(buff, sizeof(buff), "%d", va_arg(argp, int));
                pushstr(L, buff, static_cast<size_t>(len));
                break;
            }
            case 'f': {
                char buff[32];
                int len = number2str(va_arg(argp, double), buff);
                pushstr(L, buff, static_cast<size_t>(len));
                break;
            }
            case '%': pushstr(L, "%", 1); break;
            case '\0':
                // A lone '%' at the end stays as it is.
                pushstr(L, "%", 1);
                n++;
                fmt = e + 1;
                continue;
            default:
                // Unknown directives are copied as they are.
                pushstr(L, e, 2);
                break;
        }
        n++;
        fmt = e + 2;
    }
    pushstr(L, fmt, std::strlen(fmt));
    n++;
    if (n > 1) concat(L, n, static_cast<int>(L->top - L->base) - 1);
    L->top -= n - 1;
    return getstr(tsvalue(L->top - 1));
}

const char* pushfstring(lua_State* L, const char* fmt, ...) {
    va_list argp;
    va_start(argp, fmt);
    const char* msg = pushvfstring(L, fmt, argp);
    va_end(argp);
    return msg;
}

Udata* newudata(lua_State* L, size_t size) {
    if (size >= (size_t(1) << 40)) throwerror(L, LUA_ERRMEM);
    // Blocks are recorded with an even size: an odd recorded size marks a reference.
    size += size & 1;
    return newref(L, size, size);
}

Udata* newref(lua_State* L, size_t bytes, size_t len) { return initref(L, newblock(L, sizeudata(bytes)), len); }

}  // namespace luai
