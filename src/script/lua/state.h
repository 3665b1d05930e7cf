// The interpreter state: one global part shared by every thread (strings, registry,
// collector) and one lua_State per thread (its stack and call records).
#ifndef TESSAVALE_SCRIPT_LUA_STATE_H
#define TESSAVALE_SCRIPT_LUA_STATE_H

#include "script/lua/value.h"

namespace luai {

// Events looked up in metatables; the order matters: the first ones are cached as absent
// in Table::flags, and the names are interned once per state.
enum TMS {
    TM_INDEX,
    TM_NEWINDEX,
    TM_GC,
    TM_MODE,
    TM_EQ,  // last event with a fast absence cache
    TM_ADD,
    TM_SUB,
    TM_MUL,
    TM_DIV,
    TM_POW,
    TM_UNM,
    TM_LT,
    TM_LE,
    TM_CONCAT,
    TM_CALL,
    TM_N
};

// Open addressing with linear probing. A slot is the string's address with the high half of
// its hash in the 16 bits above it (addresses of the C library's blocks fit in 48 bits), so a
// lookup reads the strings themselves almost only where the hash matches, and a slot costs
// 8 bytes: every script state pays for its table.
struct StringSlot {
    static constexpr int kTagShift = 48;
    static constexpr uint64_t kAddressMask = (uint64_t(1) << kTagShift) - 1;
    uint64_t bits;  // 0 for an empty slot

    static bool fits(const TString* ts) { return (reinterpret_cast<uintptr_t>(ts) & ~kAddressMask) == 0; }
    static uint64_t tag(uint32_t hash) { return uint64_t(hash >> 16) << kTagShift; }
    static StringSlot make(TString* ts, uint32_t hash) { return {reinterpret_cast<uintptr_t>(ts) | tag(hash)}; }
    bool empty() const { return bits == 0; }
    // A slot whose string the collector has just freed, while it closes the holes; never
    // seen outside the sweep.
    static StringSlot removed() { return {kAddressMask}; }
    bool isremoved() const { return bits == kAddressMask; }
    // Whether the slot may hold a string of this hash.
    bool maymatch(uint32_t hash) const { return (bits & ~kAddressMask) == tag(hash); }
    TString* s() const { return reinterpret_cast<TString*>(static_cast<uintptr_t>(bits & kAddressMask)); }
};
static_assert(sizeof(void*) == 8 && sizeof(StringSlot) == 8);

struct StringTable {
    StringSlot* slots;
    uint32_t nuse;
    int size;  // a power of 2
};

// One record per active call. Pointers into the stack are corrected when it moves.
struct CallInfo {
    TValue* func;
    TValue* base;
    TValue* top;
    const Instruction* savedpc;
    // The running closure and its constants, for a Lua call: a return reloads them from here
    // instead of through the function slot.
    LClosure* cl;
    TValue* k;
    int nresults;
    int tailcalls;  // tail calls folded into this record (for stack traces)
    uint8_t isLua;
    uint8_t fresh;    // a Lua call that its own run of the virtual machine started
    uint8_t yielded;  // a C function of a coroutine that yielded
};

// Small blocks (tables, strings, closures, upvalues...) come from free lists of 16-byte size
// classes carved out of large arenas: far cheaper than the C library for the many short-lived
// objects of a script. A state has a pool of its own, or takes its blocks from the pool of
// its thread (lua_openshared), where the blocks one state frees are made into another's.
struct BlockPool {
    static constexpr int kClasses = 16;  // blocks of 16, 32, ... 256 bytes
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Arena {
        Arena* next;
        size_t size;
    };
    FreeBlock* free[kClasses] = {};
    Arena* arenas = nullptr;
    char* carve = nullptr;  // the unused end of the newest arena
    // Arenas are a few KB, and every state holds a pool (and counts its own size): 32 bits.
    uint32_t carveleft = 0;
    uint32_t nextarena = 4096;  // arenas double up to a limit, so a small state stays small
};

struct global_State {
    StringTable strt;
    BlockPool* pool;  // ownpool or the shared pool of the thread the state was opened on
    BlockPool ownpool;
    size_t GCthreshold;
    size_t nblocks;  // bytes in use
    GCObject* rootgc;
    GCObject* rootudata;      // userdata with possible finalizers, kept apart
    GCObject* tmudata;        // userdata waiting for their finalizer
    GCObject* pendingUpvals;  // upvalues closed while a dead thread was freed
    GCObject* gray;
    GCObject* weak;
    int gcblocked;  // > 0 while parsing or loading: the collector must not run
    bool collecting;
    int nCcalls;       // nested C++ calls into the interpreter, over all threads
    int protectDepth;  // active protected calls: errors have a place to go
    TValue registry;
    TValue nilobj;
    // One table per value type (slot 0, nil, stays nil): the events and fields of values that
    // are neither tables nor userdata, and the metatable a new table or userdata starts with.
    TValue typemt[kTUpval];
    // What getmetatable reports for a table or userdata that has no metatable.
    Table* defaultmt;
    // The kinds of references that own their objects (lua_setrefkind): the metatable each
    // new reference released through the same function gets.
    struct RefKind {
        lua_Release release;
        Table* metatable;
    };
    static constexpr int kMaxRefKinds = 4;
    RefKind refkinds[kMaxRefKinds];
    lua_CFunction panic;
    lua_State* mainthread;
    TString* tmname[TM_N];
    TString* fieldn;  // "n", the field that holds an array's size
    TString* memerrmsg;
    char* buff;  // scratch buffer for the lexer and number formatting
    size_t buffsize;
};

}  // namespace luai

struct lua_State {
    GC_HEADER;
    uint8_t status;
    luai::TValue* top;
    luai::TValue* base;
    luai::global_State* g;
    luai::CallInfo* ci;
    luai::TValue* stack_last;  // last usable slot; a few extra slots follow it
    luai::TValue* stack;
    luai::CallInfo* end_ci;
    luai::CallInfo* base_ci;
    int stacksize;
    int size_ci;
    int nny;      // calls that cannot be yielded across
    int errfunc;  // stack offset of the error handler, 0 when none
    luai::GCObject* openupval;
    luai::GCObject* gclist;
    luai::TValue gt;  // the thread's table of globals
    bool running;     // inside lua_resume
    lua_Hook hook;    // the count hook, called when hookcount runs out
    int basehookcount;
    int hookcount;
    bool hookactive;  // the hook is running: instructions it causes are not counted
};

namespace luai {

enum ThreadStatus : uint8_t { kThreadOk = 0, kThreadYield = 1 };

inline global_State* G(lua_State* L) { return L->g; }
inline TValue* registry(lua_State* L) { return &L->g->registry; }
inline TValue* gt(lua_State* L) { return &L->gt; }

constexpr int kExtraStack = 5;
constexpr int kBasicStackSize = 2 * LUA_MINSTACK;
constexpr int kBasicCISize = 8;
constexpr int kMaxCalls = 200;          // nested C++ calls
constexpr int kMaxCallInfos = 4096;     // script call depth
constexpr int kMaxStackSize = 1000000;  // slots per thread

lua_State* newthread(lua_State* L);
void freethread(lua_State* L, lua_State* L1);

}  // namespace luai

#endif
