// Interned strings: every string lives once in the state's string table, so equal strings
// are one object and compare by address; the hash is computed once at creation.
#ifndef TESSAVALE_SCRIPT_LUA_STRINGS_H
#define TESSAVALE_SCRIPT_LUA_STRINGS_H

#include <cstdarg>
#include <cstring>

#include "script/lua/state.h"

namespace luai {

TString* newlstr(lua_State* L, const char* s, size_t len);
inline TString* newstr(lua_State* L, const char* s) { return newlstr(L, s, std::strlen(s)); }
template <size_t N>
TString* newliteral(lua_State* L, const char (&s)[N]) {
    return newlstr(L, s, N - 1);
}
void resizestrtab(lua_State* L, int newsize);
// Frees the strings `dead` picks, and keeps the table searchable.
void sweepstringtable(lua_State* L, bool (*dead)(TString*));
inline size_t sizestring(size_t len) { return sizeof(TString) + len + 1; }
// The interned wide string of `len` units.
TString* newlwstr(lua_State* L, const char16_t* s, size_t len);
// The wide string whose units are the given bytes (each 0 to 255).
TString* widenbytes(lua_State* L, const char* s, size_t len);
inline size_t sizewstring(size_t len) { return sizeof(TString) + 2 * (len + 1); }

// Pushes a formatted string: %s (C string), %d (int), %f (number), %c (byte), %%.
const char* pushvfstring(lua_State* L, const char* fmt, va_list argp);
const char* pushfstring(lua_State* L, const char* fmt, ...);
// The state's scratch buffer, at least n bytes.
char* openbuffer(lua_State* L, size_t n);

Udata* newudata(lua_State* L, size_t size);
inline size_t sizeudata(size_t len) { return sizeof(Udata) + len; }

// A block is recorded with an even size; an odd one marks a reference, whose block holds the
// pointer it refers to, followed by its release function when the reference owns the object.
constexpr size_t kRefLen = 1;
constexpr size_t kOwnedRefLen = 3;
struct OwnedRef {
    void* p;
    lua_Release release;
};
inline size_t udatabytes(size_t len) {
    return len == kRefLen ? sizeof(void*) : len == kOwnedRefLen ? sizeof(OwnedRef) : len;
}
// An owned reference whose release has a kind (lua_setrefkind) is compact: the kind in the
// header and the object's pointer in place of the length, so its block is the bare header.
// A script is handed one for every window message, and the collector frees them by the
// thousand: the fewer bytes each takes, the fewer cache lines a collection goes through.
inline bool iscompactref(const Udata* u) { return u->refkind != 0; }
// The userdata's size in the allocator's count.
inline size_t sizeudata(const Udata* u) { return iscompactref(u) ? sizeof(Udata) : sizeudata(udatabytes(u->len)); }
inline bool isownedref(const Udata* u) { return iscompactref(u) || u->len == kOwnedRefLen; }
// The object and the release of an owned reference.
inline OwnedRef ownedref(const global_State* g, const Udata* u) {
    if (iscompactref(u)) return {u->object, g->refkinds[u->refkind - 1].release};
    OwnedRef ref;
    std::memcpy(&ref, const_cast<Udata*>(u)->data(), sizeof(ref));
    return ref;
}
// A userdata of `bytes` bytes with its recorded length `len` (odd for a reference), on the
// list its kind goes on.
Udata* newref(lua_State* L, size_t bytes, size_t len);
// The same made in a block the caller has allocated (sizeudata of its bytes); cannot fail.
inline Udata* initref(lua_State* L, void* block, size_t len) {
    Udata* u = static_cast<Udata*>(block);
    u->tt = kTUserdata;
    u->marked = 0;
    u->refkind = 0;
    u->len = len;
    const TValue* udmt = &G(L)->typemt[kTUserdata];
    u->metatable = ttistable(udmt) ? hvalue(udmt) : nullptr;
    // Userdata are kept on their own list so the collector can find those with finalizers; a
    // reference that owns its object never has one (freeing it releases the object), and goes
    // with the other objects, where the collector's look for finalizers never walks it.
    GCObject** list = len == kOwnedRefLen ? &G(L)->rootgc : &G(L)->rootudata;
    u->next = *list;
    *list = reinterpret_cast<GCObject*>(u);
    return u;
}
// A compact owned reference to p of the kind at that index, in a block of sizeof(Udata) the
// caller has allocated; cannot fail.
inline Udata* initcompactref(lua_State* L, void* block, int kind, void* p) {
    global_State* g = G(L);
    Udata* u = static_cast<Udata*>(block);
    u->tt = kTUserdata;
    u->marked = 0;
    u->refkind = static_cast<uint8_t>(kind + 1);
    u->metatable = g->refkinds[kind].metatable;
    u->object = p;
    u->next = g->rootgc;
    g->rootgc = reinterpret_cast<GCObject*>(u);
    return u;
}

}  // namespace luai

#endif
