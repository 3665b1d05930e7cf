// Every allocation of the interpreter goes through here, so the collector knows the bytes
// in use and a failed allocation becomes the "not enough memory" error.
#ifndef TESSAVALE_SCRIPT_LUA_MEMORY_H
#define TESSAVALE_SCRIPT_LUA_MEMORY_H

#include <string>
#include <vector>

#include "script/lua/state.h"

namespace luai {

// Most blocks are made and freed whole (strings, tables, closures, userdata by the thousand):
// those take paths of their own, which do not pay for the registers of resizing.
void* newblock(lua_State* L, size_t size);
void freeblock(lua_State* L, void* block, size_t size);
void* resizeblock(lua_State* L, void* block, size_t oldsize, size_t size);
// A block of a size the pool keeps, taken from the free blocks of its size and counted; null
// when none is free (the caller then takes newblock). It never raises: a caller that must
// not (outside every protected call) needs no protected region around it.
void* takefreeblock(lua_State* L, size_t size);

// Resizes a block (size 0 frees it) and keeps the count of bytes in use. Raises a memory
// error when the system refuses.
inline void* mrealloc(lua_State* L, void* block, size_t oldsize, size_t size) {
    if (size == 0) {
        if (block != nullptr) freeblock(L, block, oldsize);
        return nullptr;
    }
    return block == nullptr ? newblock(L, size) : resizeblock(L, block, oldsize, size);
}
// The pool shared by the states lua_openshared opens on this thread, with one more user;
// null when the system refuses the memory for it.
BlockPool* joinsharedpool();
// Called once a state has freed all of its blocks: gives back the arenas of its pool, or of
// the shared pool once its last user leaves it.
void leavepool(global_State* g);

// A new block of zero bytes. A large one comes from the system as fresh pages, which costs
// nothing until they are touched.
void* mzalloc(lua_State* L, size_t size);

// n elements whose bytes are all zero: nil values, empty nodes.
template <typename T>
T* newzerovector(lua_State* L, size_t n) {
    if (n > (~size_t(0)) / sizeof(T) / 2) mrealloc(L, nullptr, 0, ~size_t(0));
    return static_cast<T*>(mzalloc(L, n * sizeof(T)));
}

template <typename T>
T* newvector(lua_State* L, size_t n) {
    if (n > (~size_t(0)) / sizeof(T) / 2) mrealloc(L, nullptr, 0, ~size_t(0));
    return static_cast<T*>(mrealloc(L, nullptr, 0, n * sizeof(T)));
}

template <typename T>
void freearray(lua_State* L, T* block, size_t n) {
    mrealloc(L, block, n * sizeof(T), 0);
}

template <typename T>
T* reallocvector(lua_State* L, T* block, size_t oldn, size_t n) {
    if (n > (~size_t(0)) / sizeof(T) / 2) mrealloc(L, nullptr, 0, ~size_t(0));
    return static_cast<T*>(mrealloc(L, block, oldn * sizeof(T), n * sizeof(T)));
}

inline void freemem(lua_State* L, void* block, size_t size) { mrealloc(L, block, size, 0); }

// Blocks that live only while a chunk is compiled or loaded: counted like any other, but
// taken from the C library, so that they leave nothing behind in the small-block pool.
void* mallocscratch(lua_State* L, size_t size);
void freescratch(lua_State* L, void* block, size_t size);

// Lets standard containers of the compiler and the loader allocate through the state, so
// their memory is counted and a refusal is the interpreter's memory error.
template <typename T>
struct CountedAllocator {
    using value_type = T;
    lua_State* L;
    explicit CountedAllocator(lua_State* state) : L(state) {}
    template <typename U>
    CountedAllocator(const CountedAllocator<U>& other) : L(other.L) {}
    T* allocate(size_t n) {
        if (n > (~size_t(0)) / sizeof(T) / 2) mrealloc(L, nullptr, 0, ~size_t(0));
        return static_cast<T*>(mallocscratch(L, n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) { freescratch(L, p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const CountedAllocator<U>& other) const {
        return L == other.L;
    }
};

template <typename T>
using CountedVector = std::vector<T, CountedAllocator<T>>;
using CountedString = std::basic_string<char, std::char_traits<char>, CountedAllocator<char>>;

}  // namespace luai

#endif
