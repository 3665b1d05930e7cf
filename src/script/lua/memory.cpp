#include "script/lua/memory.h"

#include <cstdlib>
#include <new>

#include "core/Assert.h"
#include "script/lua/call.h"

#if defined(__SANITIZE_ADDRESS__)
#define LUAI_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUAI_ASAN 1
#endif
#endif
#ifdef LUAI_ASAN
#include <sanitizer/asan_interface.h>
// A block in a free list or an uncarved part of an arena is poisoned, so the sanitizer still
// sees every use of freed memory.
#define LUAI_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define LUAI_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define LUAI_POISON(p, n) ((void)(p), (void)(n))
#define LUAI_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace luai {

namespace {

constexpr size_t kGrain = 16;
constexpr size_t kMaxPooled = BlockPool::kClasses * kGrain;
constexpr size_t kMaxArenaSize = 8 * 1024;
#ifdef TESSAVALE_ASSERTS
// The test build puts each pooled block's size and state in front of it and checks that a
// block is freed or resized with the size it was made with, by the state that made it: in a
// shared pool a block freed by the wrong state would be given back twice.
struct BlockHeader {
    size_t size;
    const global_State* owner;
};
constexpr size_t kSizeHeader = kGrain;
static_assert(sizeof(BlockHeader) <= kSizeHeader, "a block's header fits in one grain");
inline BlockHeader* headerof(void* block) {
    return reinterpret_cast<BlockHeader*>(static_cast<char*>(block) - kSizeHeader);
}
#else
constexpr size_t kSizeHeader = 0;
#endif

struct SharedPool : BlockPool {
    int users = 0;  // the states that take blocks from it
};

// The pool of the states opened by lua_openshared on this thread, while one of them is open.
thread_local SharedPool* tSharedPool = nullptr;

inline bool pooled(size_t size) { return size + kSizeHeader <= kMaxPooled; }
inline int sizeclass(size_t size) { return static_cast<int>((size + kSizeHeader - 1) / kGrain); }

void* poolalloc(BlockPool& pool, size_t size, [[maybe_unused]] const global_State* owner) {
    int c = sizeclass(size);
    size_t bytes = static_cast<size_t>(c + 1) * kGrain;
    char* block;
    if (pool.free[c] != nullptr) {
        block = reinterpret_cast<char*>(pool.free[c]);
        LUAI_UNPOISON(block, bytes);
        pool.free[c] = pool.free[c]->next;
    } else {
        if (pool.carveleft < bytes) {
            // A new arena; what is left of the old one stays unused.
            const uint32_t arenasize = pool.nextarena;
            auto* arena = static_cast<BlockPool::Arena*>(std::malloc(arenasize));
            if (arena == nullptr) return nullptr;
            static_assert(sizeof(BlockPool::Arena) <= kGrain, "an arena's header fits in one grain");
            arena->next = pool.arenas;
            arena->size = arenasize;
            pool.arenas = arena;
            pool.carve = reinterpret_cast<char*>(arena) + kGrain;
            pool.carveleft = arenasize - static_cast<uint32_t>(kGrain);
            if (pool.nextarena < kMaxArenaSize) pool.nextarena *= 2;
            LUAI_POISON(pool.carve, pool.carveleft);
        }
        block = pool.carve;
        pool.carve += bytes;
        pool.carveleft -= static_cast<uint32_t>(bytes);
        LUAI_UNPOISON(block, bytes);
    }
    block += kSizeHeader;
#ifdef TESSAVALE_ASSERTS
    *headerof(block) = BlockHeader{size, owner};
#endif
    return block;
}

void poolfree(BlockPool& pool, void* p, size_t size, [[maybe_unused]] const global_State* owner) {
#ifdef TESSAVALE_ASSERTS
    TV_ASSERT(headerof(p)->size == size);
    TV_ASSERT(headerof(p)->owner == owner);
#endif
    char* block = static_cast<char*>(p) - kSizeHeader;
    int c = sizeclass(size);
    auto* f = reinterpret_cast<BlockPool::FreeBlock*>(block);
    f->next = pool.free[c];
    pool.free[c] = f;
    LUAI_POISON(block, static_cast<size_t>(c + 1) * kGrain);
}

// The block at `block` of oldsize bytes, resized; null when memory runs out (the old block
// is then still valid).
void* resize(BlockPool& pool, void* block, size_t oldsize, size_t size, const global_State* owner) {
    bool oldpooled = block != nullptr && pooled(oldsize);
    if (pooled(size)) {
        if (oldpooled && sizeclass(oldsize) == sizeclass(size)) {
#ifdef TESSAVALE_ASSERTS
            TV_ASSERT(headerof(block)->size == oldsize && headerof(block)->owner == owner);
            headerof(block)->size = size;
#endif
            return block;
        }
        void* result = poolalloc(pool, size, owner);
        if (result == nullptr) return nullptr;
        if (block != nullptr) {
            std::memcpy(result, block, oldsize < size ? oldsize : size);
            if (oldpooled) {
                poolfree(pool, block, oldsize, owner);
            } else {
                std::free(block);
            }
        }
        return result;
    }
    if (!oldpooled) return std::realloc(block, size);
    void* result = std::malloc(size);
    if (result == nullptr) return nullptr;
    std::memcpy(result, block, oldsize);
    poolfree(pool, block, oldsize, owner);
    return result;
}

}  // namespace

// Requests beyond what a 32-bit count can describe are refused outright: no chunk, string or
// table of the language can need them.
constexpr size_t kMaxRequest = size_t(1) << 40;

void* newblock(lua_State* L, size_t size) {
    global_State* g = G(L);
    void* result = nullptr;
    if (size < kMaxRequest) result = g && pooled(size) ? poolalloc(*g->pool, size, g) : std::malloc(size);
    if (result == nullptr) throwerror(L, LUA_ERRMEM);
    if (g) g->nblocks += size;
    return result;
}

void* takefreeblock(lua_State* L, size_t size) {
    global_State* g = G(L);
    if (!pooled(size) || g->pool->free[sizeclass(size)] == nullptr) return nullptr;
    g->nblocks += size;
    return poolalloc(*g->pool, size, g);
}

void freeblock(lua_State* L, void* block, size_t size) {
    global_State* g = G(L);
    if (g && pooled(size)) {
        poolfree(*g->pool, block, size, g);
    } else {
        std::free(block);
    }
    if (g) g->nblocks -= size;
}

void* resizeblock(lua_State* L, void* block, size_t oldsize, size_t size) {
    global_State* g = G(L);
    void* result = nullptr;
    if (size < kMaxRequest) result = g ? resize(*g->pool, block, oldsize, size, g) : std::realloc(block, size);
    if (result == nullptr) throwerror(L, LUA_ERRMEM);
    if (g) g->nblocks += size - oldsize;
    return result;
}

void* mallocscratch(lua_State* L, size_t size) {
    void* block = size < kMaxRequest ? std::malloc(size) : nullptr;
    if (block == nullptr) throwerror(L, LUA_ERRMEM);
    if (G(L)) G(L)->nblocks += size;
    return block;
}

void freescratch(lua_State* L, void* block, size_t size) {
    std::free(block);
    if (G(L)) G(L)->nblocks -= size;
}

void* mzalloc(lua_State* L, size_t size) {
    global_State* g = G(L);
    if (g == nullptr || pooled(size)) {
        void* block = mrealloc(L, nullptr, 0, size);
        std::memset(block, 0, size);
        return block;
    }
    void* block = size < kMaxRequest ? std::calloc(1, size) : nullptr;
    if (block == nullptr) throwerror(L, LUA_ERRMEM);
    g->nblocks += size;
    return block;
}

namespace {

void freearenas(BlockPool& pool) {
    while (pool.arenas != nullptr) {
        BlockPool::Arena* next = pool.arenas->next;
        LUAI_UNPOISON(pool.arenas, pool.arenas->size);
        std::free(pool.arenas);
        pool.arenas = next;
    }
}

}  // namespace

BlockPool* joinsharedpool() {
    if (tSharedPool == nullptr) {
        tSharedPool = new (std::nothrow) SharedPool();
        if (tSharedPool == nullptr) return nullptr;
    }
    ++tSharedPool->users;
    return tSharedPool;
}

void leavepool(global_State* g) {
    if (g->pool == &g->ownpool) {
        freearenas(g->ownpool);
        g->ownpool = BlockPool{};
        return;
    }
    auto* pool = static_cast<SharedPool*>(g->pool);
    // Only a pool of this thread can be one the thread's other states are not using now.
    TV_ASSERT(pool == tSharedPool);
    if (--pool->users > 0) return;
    freearenas(*pool);
    if (tSharedPool == pool) tSharedPool = nullptr;
    delete pool;
}

}  // namespace luai
