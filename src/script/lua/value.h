// Values and heap objects of the interpreter. A value is 16 bytes: an 8-byte payload and a
// type tag. Every collectable object starts with the same header so the collector can walk
// one list of all of them.
#ifndef TESSAVALE_SCRIPT_LUA_VALUE_H
#define TESSAVALE_SCRIPT_LUA_VALUE_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "script/lua/lua.h"

namespace luai {

// Tags 0..9 are the public types (9 the wide string); the internal kinds follow them.
enum Tag : int {
    kTNil = LUA_TNIL,
    kTBoolean = LUA_TBOOLEAN,
    kTLightUserdata = LUA_TLIGHTUSERDATA,
    kTNumber = LUA_TNUMBER,
    kTString = LUA_TSTRING,
    kTTable = LUA_TTABLE,
    kTFunction = LUA_TFUNCTION,
    kTUserdata = LUA_TUSERDATA,
    kTThread = LUA_TTHREAD,
    kTWString = LUA_TWSTRING,
    kTProto = 10,
    kTUpval = 11,
    kTagCount = 12
};

typedef uint32_t Instruction;

struct GCObject;
struct TString;
struct Table;
union Closure;
struct Udata;
struct Proto;
struct UpVal;

union Value {
    GCObject* gc;
    void* p;
    double n;
    int b;
};

struct TValue {
    Value v;
    int tt;
};

// Header shared by every collectable object.
struct GCObject {
    GCObject* next;
    uint8_t tt;
    uint8_t marked;
};

#define GC_HEADER           \
    ::luai::GCObject* next; \
    uint8_t tt;             \
    uint8_t marked

struct TString {
    GC_HEADER;
    uint8_t reserved;  // index + 1 of the reserved word this string spells, 0 otherwise
    uint32_t hash;
    uint32_t len;
    char* data() { return reinterpret_cast<char*>(this + 1); }
    const char* data() const { return reinterpret_cast<const char*>(this + 1); }
    // A wide string (tag 9) keeps len 16-bit units and a terminating zero unit instead.
    char16_t* units() { return reinterpret_cast<char16_t*>(this + 1); }
    const char16_t* units() const { return reinterpret_cast<const char16_t*>(this + 1); }
};

struct Udata {
    GC_HEADER;
    // 1 + the kind of a compact owned reference (see strings.h), whose object's pointer then
    // stands in place of the length; 0 for every other userdata.
    uint8_t refkind;
    Table* metatable;
    union {
        size_t len;
        void* object;
    };
    void* data() { return reinterpret_cast<char*>(this) + sizeof(Udata); }
};
static_assert(sizeof(Udata) % 16 == 0, "userdata payload must stay 16-byte aligned");

struct LocVar {
    TString* varname;
    int startpc;  // first instruction where the variable is active
    int endpc;    // first instruction where it is dead
};

struct Proto {
    GC_HEADER;
    uint8_t nups;
    uint8_t numparams;
    uint8_t is_vararg;
    uint8_t maxstacksize;
    TValue* k;
    Instruction* code;
    Proto** p;
    int* lineinfo;
    LocVar* locvars;
    TString** upvalues;
    TString* source;
    int sizek, sizecode, sizep, sizelineinfo, sizelocvars, sizeupvalues;
    int linedefined;
    GCObject* gclist;
};

struct UpVal {
    GC_HEADER;
    TValue* v;  // points into a stack while open, at `value` once closed
    TValue value;
};

struct CClosure {
    GC_HEADER;
    uint8_t isC;
    uint8_t nupvalues;
    GCObject* gclist;
    Table* env;
    lua_CFunction f;
    TValue upvalue[1];
};

struct LClosure {
    GC_HEADER;
    uint8_t isC;
    uint8_t nupvalues;
    GCObject* gclist;
    Table* env;
    Proto* p;
    UpVal* upvals[1];
};

union Closure {
    CClosure c;
    LClosure l;
};

struct Node {
    TValue val;
    TValue key;
    Node* nextnode;
};

struct Table {
    GC_HEADER;
    uint8_t flags;       // bit i set: event i known to be absent (cache for metatables)
    uint8_t lsizenode;   // log2 of the hash part's size
    uint32_t indexnode;  // the node of the field "__index", while flags says it is known
    Table* metatable;
    TValue* array;
    Node* node;
    Node* firstfree;  // every node above this one is in use
    GCObject* gclist;
    int sizearray;
    // The array size luaL_setn recorded for a table without a numeric field "n"; negative
    // when none was recorded.
    int setnsize;
};

// ---- value access ------------------------------------------------------------------------

inline bool ttisnil(const TValue* o) { return o->tt == kTNil; }
inline bool ttisnumber(const TValue* o) { return o->tt == kTNumber; }
inline bool ttisstring(const TValue* o) { return o->tt == kTString; }
inline bool ttiswstring(const TValue* o) { return o->tt == kTWString; }
// Narrow and wide strings are values: weak tables never clear them.
inline bool ttisanystring(const TValue* o) { return o->tt == kTString || o->tt == kTWString; }
inline bool ttistable(const TValue* o) { return o->tt == kTTable; }
inline bool ttisfunction(const TValue* o) { return o->tt == kTFunction; }
inline bool ttisboolean(const TValue* o) { return o->tt == kTBoolean; }
inline bool ttisuserdata(const TValue* o) { return o->tt == kTUserdata; }
inline bool ttisthread(const TValue* o) { return o->tt == kTThread; }
inline bool iscollectable(const TValue* o) { return o->tt >= kTString; }

inline double nvalue(const TValue* o) { return o->v.n; }
inline TString* tsvalue(const TValue* o) { return reinterpret_cast<TString*>(o->v.gc); }
inline Table* hvalue(const TValue* o) { return reinterpret_cast<Table*>(o->v.gc); }
inline Closure* clvalue(const TValue* o) { return reinterpret_cast<Closure*>(o->v.gc); }
inline Udata* uvalue(const TValue* o) { return reinterpret_cast<Udata*>(o->v.gc); }
inline lua_State* thvalue(const TValue* o) { return reinterpret_cast<lua_State*>(o->v.gc); }
inline Proto* pvalue(const TValue* o) { return reinterpret_cast<Proto*>(o->v.gc); }
inline bool l_isfalse(const TValue* o) { return o->tt == kTNil || (o->tt == kTBoolean && o->v.b == 0); }

inline void setnilvalue(TValue* o) { o->tt = kTNil; }
inline void setnvalue(TValue* o, double n) {
    o->v.n = n;
    o->tt = kTNumber;
}
inline void setbvalue(TValue* o, int b) {
    o->v.b = b != 0;
    o->tt = kTBoolean;
}
inline void setpvalue(TValue* o, void* p) {
    o->v.p = p;
    o->tt = kTLightUserdata;
}
inline void setgcvalue(TValue* o, void* gc, int tt) {
    o->v.gc = static_cast<GCObject*>(gc);
    o->tt = tt;
}
inline void setsvalue(TValue* o, TString* s) { setgcvalue(o, s, kTString); }
inline void setwsvalue(TValue* o, TString* s) { setgcvalue(o, s, kTWString); }
inline void sethvalue(TValue* o, Table* t) { setgcvalue(o, t, kTTable); }
inline void setclvalue(TValue* o, Closure* c) { setgcvalue(o, c, kTFunction); }
inline void setuvalue(TValue* o, Udata* u) { setgcvalue(o, u, kTUserdata); }
inline void setthvalue(TValue* o, lua_State* th) { setgcvalue(o, th, kTThread); }
// Field by field: a copy read as one 16-byte load right after the two narrower stores that
// wrote the value would stall the processor, which cannot forward them.
inline void setobj(TValue* d, const TValue* s) {
    d->v = s->v;
    d->tt = s->tt;
}

inline const char* getstr(const TString* s) { return s->data(); }

extern const TValue kNilObject;

// Floating-point byte: a compact encoding of table size hints (eeeeexxx = xxx * 2^e), the
// encoding compiled chunks carry, so sizes round up to a multiple of a power of two.
int int2fb(unsigned int x);
int fb2int(int x);
int ceillog2(unsigned int x);

// Number text in the C locale, independent of the process locale.
bool str2number(const char* s, size_t len, double* result);
int number2str(double n, char* buffer);  // "%.14g"; the buffer needs 32 bytes

// A readable chunk name for messages, at most `bufflen` bytes with the terminator.
void chunkid(char* out, const char* source, size_t bufflen);

}  // namespace luai

#endif
