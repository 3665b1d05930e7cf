#include "script/lua/vm.h"

#include <type_traits>

#include "script/lua/call.h"
#include "script/lua/debuginfo.h"
#include "script/lua/func.h"
#include "script/lua/gc.h"
#include "script/lua/meta.h"
#include "script/lua/opcodes.h"
#include "script/lua/strings.h"
#include "script/lua/table.h"
#include "script/lua/wide.h"

namespace luai {

constexpr int kMaxTagLoop = 100;  // longest chain of __index / __newindex tables
constexpr int kMaxPresizedSlots = 1 << 12;
constexpr int kMaxPresizedLogNodes = 13;  // 2^12 nodes

// t[key] for a string key when every __index on the way is a table: the common case of
// methods and inherited fields. Null when a function must be called (the slow path).
static inline const TValue* indexstr(lua_State* L, Table* h, TString* key) {
    for (int loop = 0; loop < kMaxTagLoop; loop++) {
        const TValue* res = getstr(h, key);
        if (!ttisnil(res)) return res;
        const TValue* tm = fasttm(L, h->metatable, TM_INDEX);
        if (tm == nullptr) return res;
        if (!ttistable(tm)) return nullptr;
        h = hvalue(tm);
    }
    return nullptr;
}

const TValue* tonumber(const TValue* obj, TValue* n) {
    if (ttisnumber(obj)) return obj;
    double num;
    if (ttisstring(obj) && str2number(getstr(tsvalue(obj)), tsvalue(obj)->len, &num)) {
        setnvalue(n, num);
        return n;
    }
    if (ttiswstring(obj) && wstr2number(tsvalue(obj)->units(), tsvalue(obj)->len, &num)) {
        setnvalue(n, num);
        return n;
    }
    return nullptr;
}

bool towide(lua_State* L, TValue* obj) {
    if (ttiswstring(obj)) return true;
    if (!ttisnumber(obj)) return false;
    setwsvalue(obj, numbertowide(L, nvalue(obj)));
    return true;
}

bool tostring(lua_State* L, TValue* obj) {
    if (ttisstring(obj)) return true;
    if (!ttisnumber(obj)) return false;
    char s[32];
    int len = number2str(nvalue(obj), s);
    setsvalue(obj, newlstr(L, s, static_cast<size_t>(len)));
    return true;
}

// Calls a metamethod with two arguments and stores its one result at `res`.
static void callTMres(lua_State* L, ptrdiff_t res, const TValue* f, const TValue* p1, const TValue* p2) {
    TValue fv = *f, a = *p1, b = *p2;
    checkstack(L, 3);
    setobj(L->top, &fv);
    setobj(L->top + 1, &a);
    setobj(L->top + 2, &b);
    L->top += 3;
    call(L, L->top - 3, 1);
    L->top--;
    setobj(restorestack(L, res), L->top);
}

static void callTM(lua_State* L, const TValue* f, const TValue* p1, const TValue* p2, const TValue* p3) {
    TValue fv = *f, a = *p1, b = *p2, c = *p3;
    checkstack(L, 4);
    setobj(L->top, &fv);
    setobj(L->top + 1, &a);
    setobj(L->top + 2, &b);
    setobj(L->top + 3, &c);
    L->top += 4;
    call(L, L->top - 4, 0);
}

void vgettable(lua_State* L, const TValue* t, const TValue* key, TValue* val) {
    ptrdiff_t res = savestack(L, val);
    TValue tv = *t;
    TValue kv = *key;
    const TValue* tm;
    for (int loop = 0; loop < kMaxTagLoop; loop++) {
        if (ttistable(&tv)) {
            Table* h = hvalue(&tv);
            const TValue* r = ttisstring(&kv) ? getstr(h, tsvalue(&kv)) : get(h, &kv);
            if (!ttisnil(r) || (tm = fasttm(L, h->metatable, TM_INDEX)) == nullptr) {
                setobj(restorestack(L, res), r);
                return;
            }
        } else if (ttisnil(tm = gettmbyobj(L, &tv, TM_INDEX))) {
            typeerror(L, loop == 0 ? t : &tv, "index");
        }
        if (ttisfunction(tm)) {
            callTMres(L, res, tm, &tv, &kv);
            return;
        }
        tv = *tm;
    }
    runerror(L, "loop in gettable");
}

void vsettable(lua_State* L, const TValue* t, const TValue* key, const TValue* val) {
    TValue tv = *t;
    const TValue* tm;
    for (int loop = 0; loop < kMaxTagLoop; loop++) {
        if (ttistable(&tv)) {
            Table* h = hvalue(&tv);
            TValue* oldval = const_cast<TValue*>(get(h, key));
            if (!ttisnil(oldval) || (tm = fasttm(L, h->metatable, TM_NEWINDEX)) == nullptr) {
                if (oldval != &kNilObject) {
                    h->flags = 0;
                    setobj(oldval, val);
                } else {
                    TValue v = *val;
                    setobj(settable(L, h, key), &v);
                }
                return;
            }
        } else if (ttisnil(tm = gettmbyobj(L, &tv, TM_NEWINDEX))) {
            typeerror(L, loop == 0 ? t : &tv, "index");
        }
        if (ttisfunction(tm)) {
            callTM(L, tm, &tv, key, val);
            return;
        }
        tv = *tm;
    }
    runerror(L, "loop in settable");
}

static bool callbinTM(lua_State* L, const TValue* p1, const TValue* p2, ptrdiff_t res, TMS event) {
    const TValue* tm = gettmbyobj(L, p1, event);
    // A plain value's type table is never a handler: the other operand's event still counts,
    // so `2 * v` finds v's __mul.
    if (ttisnil(tm) || !(ttistable(p1) || ttisuserdata(p1))) tm = gettmbyobj(L, p2, event);
    if (!ttisfunction(tm)) return false;
    callTMres(L, res, tm, p1, p2);
    return true;
}

static const TValue* getcompTM(lua_State* L, Table* mt1, Table* mt2, TMS event) {
    const TValue* tm1 = fasttm(L, mt1, event);
    if (tm1 == nullptr) return nullptr;
    if (mt1 == mt2) return tm1;
    const TValue* tm2 = fasttm(L, mt2, event);
    if (tm2 == nullptr) return nullptr;
    if (rawequalobj(tm1, tm2)) return tm1;
    return nullptr;
}

// -1 when the operands have no common order metamethod.
static int callorderTM(lua_State* L, const TValue* p1, const TValue* p2, TMS event) {
    const TValue* tm1 = gettmbyobj(L, p1, event);
    if (ttisnil(tm1)) return -1;
    const TValue* tm2 = gettmbyobj(L, p2, event);
    if (!rawequalobj(tm1, tm2)) return -1;
    callTMres(L, savestack(L, L->top), tm1, p1, p2);
    return !l_isfalse(L->top);
}

// Byte-wise order, independent of the process locale.
static int strcmpbytes(const TString* ls, const TString* rs) {
    size_t ll = ls->len, lr = rs->len;
    int r = std::memcmp(getstr(ls), getstr(rs), ll < lr ? ll : lr);
    if (r != 0) return r;
    return ll < lr ? -1 : (ll == lr ? 0 : 1);
}

bool lessthan(lua_State* L, const TValue* l, const TValue* r) {
    if (l->tt != r->tt) ordererror(L, l, r);
    if (ttisnumber(l)) return nvalue(l) < nvalue(r);
    if (ttisstring(l)) return strcmpbytes(tsvalue(l), tsvalue(r)) < 0;
    int res = callorderTM(L, l, r, TM_LT);
    if (res != -1) return res;
    ordererror(L, l, r);
}

static bool lessequal(lua_State* L, const TValue* l, const TValue* r) {
    if (l->tt != r->tt) ordererror(L, l, r);
    if (ttisnumber(l)) return nvalue(l) <= nvalue(r);
    if (ttisstring(l)) return strcmpbytes(tsvalue(l), tsvalue(r)) <= 0;
    int res = callorderTM(L, l, r, TM_LE);
    if (res != -1) return res;
    res = callorderTM(L, r, l, TM_LT);  // a <= b as not (b < a)
    if (res != -1) return !res;
    ordererror(L, l, r);
}

bool rawequalobj(const TValue* t1, const TValue* t2) {
    if (t1->tt != t2->tt) return false;
    switch (t1->tt) {
        case kTNil: return true;
        case kTNumber: return nvalue(t1) == nvalue(t2);
        case kTBoolean: return t1->v.b == t2->v.b;
        default: return t1->v.p == t2->v.p;
    }
}

bool equalobj(lua_State* L, const TValue* t1, const TValue* t2) {
    if (t1->tt != t2->tt) return false;
    const TValue* tm;
    switch (t1->tt) {
        case kTNil: return true;
        case kTNumber: return nvalue(t1) == nvalue(t2);
        case kTBoolean: return t1->v.b == t2->v.b;
        case kTUserdata:
            if (uvalue(t1) == uvalue(t2)) return true;
            tm = getcompTM(L, uvalue(t1)->metatable, uvalue(t2)->metatable, TM_EQ);
            break;
        case kTTable:
            if (hvalue(t1) == hvalue(t2)) return true;
            tm = getcompTM(L, hvalue(t1)->metatable, hvalue(t2)->metatable, TM_EQ);
            break;
        default: return t1->v.p == t2->v.p;
    }
    if (tm == nullptr) return false;
    callTMres(L, savestack(L, L->top), tm, t1, t2);
    return !l_isfalse(L->top);
}

// Joins a wide run: wide strings and numbers; other values go to __concat, pairwise from the
// end.
static void concatwide(lua_State* L, int total, int last) {
    do {
        TValue* top = L->base + last + 1;
        int n = 2;  // values joined in this pass
        if (!towide(L, top - 2) || !towide(L, top - 1)) {
            if (!callbinTM(L, top - 2, top - 1, savestack(L, top - 2), TM_CONCAT)) concaterror(L, top - 2, top - 1);
        } else if (tsvalue(top - 1)->len > 0) {
            size_t tl = static_cast<size_t>(tsvalue(top - 1)->len) + tsvalue(top - 2)->len;
            while (n < total && towide(L, top - n - 1)) {
                tl += tsvalue(top - n - 1)->len;
                n++;
            }
            if (tl >= 0x7FFFFFF0u) runerror(L, "string size overflow");
            char16_t* buffer = reinterpret_cast<char16_t*>(openbuffer(L, (tl + 1) * sizeof(char16_t)));
            tl = 0;
            for (int j = n; j > 0; j--) {
                size_t l = tsvalue(top - j)->len;
                std::memcpy(buffer + tl, tsvalue(top - j)->units(), l * sizeof(char16_t));
                tl += l;
            }
            setwsvalue(top - n, newlwstr(L, buffer, tl));
        }
        total -= n - 1;
        last -= n - 1;
    } while (total > 1);
}

// The text of a string or number operand: a number is formatted into `number` instead of
// becoming a string object of its own.
static inline void operandtext(const TValue* o, char* number, const char** text, size_t* length) {
    if (ttisstring(o)) {
        *text = getstr(tsvalue(o));
        *length = tsvalue(o)->len;
    } else {
        *length = static_cast<size_t>(number2str(nvalue(o), number));
        *text = number;
    }
}

static inline bool isnarrowoperand(const TValue* o) { return ttisstring(o) || ttisnumber(o); }

static void concatnarrow(lua_State* L, int total, int last) {
    char number[32];
    const char* text;
    size_t length;
    do {
        TValue* top = L->base + last + 1;
        int n = 2;  // values joined in this pass
        if (!isnarrowoperand(top - 2) || !isnarrowoperand(top - 1)) {
            // The first operand has become text before the event is looked up, as always.
            tostring(L, top - 2);
            if (!callbinTM(L, top - 2, top - 1, savestack(L, top - 2), TM_CONCAT)) concaterror(L, top - 2, top - 1);
        } else if (ttisstring(top - 1) && tsvalue(top - 1)->len == 0) {
            tostring(L, top - 2);  // an empty last operand: the first one is the result, as text
        } else {
            size_t tl = 0;
            while (n < total && isnarrowoperand(top - n - 1)) n++;
            for (int j = n; j > 0; j--) {
                operandtext(top - j, number, &text, &length);
                tl += length;
            }
            if (tl >= 0xFFFFFFF0u) runerror(L, "string size overflow");
            char* buffer = openbuffer(L, tl + 1);
            tl = 0;
            for (int j = n; j > 0; j--) {
                operandtext(top - j, number, &text, &length);
                std::memcpy(buffer + tl, text, length);
                tl += length;
            }
            setsvalue(top - n, newlstr(L, buffer, tl));
        }
        total -= n - 1;
        last -= n - 1;
    } while (total > 1);
}

void concat(lua_State* L, int total, int last) {
    // The last string of either kind met from the end decides the kind of the whole run.
    for (TValue* o = L->base + last; o > L->base + last - total; o--) {
        if (ttisstring(o)) break;
        if (ttiswstring(o)) {
            concatwide(L, total, last);
            return;
        }
    }
    concatnarrow(L, total, last);
}

// Bitwise operands: the low 32 bits of the number truncated toward zero; anything outside
// the 64-bit range gives 0.
static inline uint32_t tobits(double x) {
    if (!(x > -9223372036854775808.0 && x < 9223372036854775808.0)) return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(x)));
}

static inline double bitwise(OpCode op, double b, double c) {
    uint32_t x = tobits(b), y = tobits(c);
    switch (op) {
        case OP_BAND: return x & y;
        case OP_BOR: return x | y;
        case OP_SHL: return static_cast<uint32_t>(x << (y & 31));
        default: return x >> (y & 31);
    }
}

static void arith(lua_State* L, TValue* ra, const TValue* rb, const TValue* rc, TMS op) {
    TValue tempb, tempc;
    const TValue *b, *c;
    ptrdiff_t res = savestack(L, ra);
    if ((b = tonumber(rb, &tempb)) != nullptr && (c = tonumber(rc, &tempc)) != nullptr) {
        double nb = nvalue(b), nc = nvalue(c);
        switch (op) {
            case TM_ADD: setnvalue(ra, nb + nc); break;
            case TM_SUB: setnvalue(ra, nb - nc); break;
            case TM_MUL: setnvalue(ra, nb * nc); break;
            case TM_DIV: setnvalue(ra, nb / nc); break;
            case TM_POW: {
                // `^' has no operator of its own: it calls the global __pow (the math library's).
                const TValue* f = getstr(hvalue(gt(L)), G(L)->tmname[TM_POW]);
                if (!ttisfunction(f)) runerror(L, "`__pow' (`^' operator) is not a function");
                callTMres(L, res, f, b, c);
                break;
            }
            default: break;
        }
    } else if (!callbinTM(L, rb, rc, res, op)) {
        aritherror(L, rb, rc);
    }
}

// ---- the interpreter loop --------------------------------------------------------------

// A field of an instruction scaled to a byte offset into a value array in one shift and one
// mask (a value is 16 bytes), instead of extracting it and scaling it apart.
static_assert(sizeof(TValue) == 16, "operands are scaled by shifting four places");
template <int Pos, int Size>
static inline TValue* slot(TValue* from, Instruction i) {
    constexpr uint32_t kMask = ((1u << Size) - 1) << 4;
    return reinterpret_cast<TValue*>(reinterpret_cast<char*>(from) + ((i >> (Pos - 4)) & kMask));
}
#define RA() slot<kPosA, kSizeA>(base, i)
#define RB() slot<kPosB, kSizeB>(base, i)
// An RK operand picks one of two bases and adds the same offset: constants are addressed
// from a base moved back by kMaxStack slots, so no subtraction or second branch is needed.
static inline const TValue* rkoperand(const TValue* base, const TValue* k, int x) {
    uintptr_t from =
        ISK(x) ? reinterpret_cast<uintptr_t>(k) - kMaxStack * sizeof(TValue) : reinterpret_cast<uintptr_t>(base);
    return reinterpret_cast<const TValue*>(from + static_cast<uintptr_t>(x) * sizeof(TValue));
}
#define RKB() rkoperand(base, k, GETARG_B(i))
#define RKC() rkoperand(base, k, GETARG_C(i))
#define KBx() slot<kPosBx, kSizeBx>(k, i)
// Everything that can raise, call or move the stack saves the pc first and reloads the
// base afterwards.
#define SAVEPC() (ci->savedpc = pc)
#define PROTECT(x)      \
    do {                \
        SAVEPC();       \
        x;              \
        base = L->base; \
        ci = L->ci;     \
    } while (0)
// With a count hook (the Counting copy of the loop) every instruction is counted first.
#define DISPATCH()                                \
    do {                                          \
        i = *pc++;                                \
        if constexpr (Counting) {                 \
            if (--L->hookcount <= 0) goto L_HOOK; \
        }                                         \
        goto* kDispatch[GET_OPCODE(i)];           \
    } while (0)
#define LOADFRAME()       \
    do {                  \
        ci = L->ci;       \
        k = ci->k;        \
        base = L->base;   \
        pc = ci->savedpc; \
    } while (0)
// The internal forms address their operands directly: registers (RR), or a register and a
// constant (RK).
#define RCREG() slot<kPosC, kSizeC>(base, i)
// A constant operand (kMaxStack and up) from the constants moved back by kMaxStack slots.
template <int Pos, int Size>
static inline const TValue* constant(const TValue* k, Instruction i) {
    constexpr uint32_t kMask = ((1u << Size) - 1) << 4;
    uintptr_t from = reinterpret_cast<uintptr_t>(k) - kMaxStack * sizeof(TValue);
    return reinterpret_cast<const TValue*>(from + ((i >> (Pos - 4)) & kMask));
}
#define RCK() constant<kPosC, kSizeC>(k, i)
#define RBK() constant<kPosB, kSizeB>(k, i)
#define ARITH_WITH(op, tm, rbexpr, rcexpr)           \
    {                                                \
        TValue* ra = RA();                           \
        const TValue* rb = rbexpr;                   \
        const TValue* rc = rcexpr;                   \
        if (ttisnumber(rb) && ttisnumber(rc)) {      \
            setnvalue(ra, nvalue(rb) op nvalue(rc)); \
        } else {                                     \
            PROTECT(arith(L, ra, rb, rc, tm));       \
        }                                            \
        DISPATCH();                                  \
    }
#define ARITH_OP(op, tm) ARITH_WITH(op, tm, RKB(), RKC())

// The arguments of a call end at B, or at the top an open call left (B = 0); a loaded
// chunk may have an open call that follows no open result.
#define SETCALLTOP(ra, b)            \
    do {                             \
        if ((b) != 0) {              \
            L->top = (ra) + (b);     \
        } else if (L->top <= (ra)) { \
            L->top = (ra) + 1;       \
        }                            \
    } while (0)
// After precall: a Lua callee runs in this loop, a yield leaves it, a finished C callee
// continues the caller.
#define AFTERPRECALL(r)                   \
    do {                                  \
        if ((r) == kPrecallLua) {         \
            LOADFRAME();                  \
            DISPATCH();                   \
        }                                 \
        if ((r) == kPrecallYield) return; \
        ci = L->ci;                       \
        base = L->base;                   \
    } while (0)
// A test followed by its jump: the jump is taken when the outcome matches A.
#define CONDJUMP(outcome)                      \
    do {                                       \
        if ((outcome) != (GETARG_A(i) != 0)) { \
            pc++;                              \
        } else {                               \
            pc += GETARG_sBx(*pc) + 1;         \
        }                                      \
        DISPATCH();                            \
    } while (0)
#define COMPARE_WITH(op, slow, rbexpr, rcexpr)  \
    {                                           \
        bool r;                                 \
        const TValue* rb = rbexpr;              \
        const TValue* rc = rcexpr;              \
        if (ttisnumber(rb) && ttisnumber(rc)) { \
            r = nvalue(rb) op nvalue(rc);       \
        } else {                                \
            PROTECT(r = slow(L, rb, rc));       \
        }                                       \
        CONDJUMP(r);                            \
    }
#define COMPARE_OP(op, slow) COMPARE_WITH(op, slow, RKB(), RKC())

// The interpreter loop comes in two copies: one that counts instructions for a count hook,
// and one that costs nothing for it.
// Every handler must end in its own indirect jump, so that the processor predicts each
// instruction's successor apart: GCC would otherwise merge the dispatch code into one jump.
#if defined(__GNUC__) && !defined(__clang__)
#define LUAI_DISTINCT_DISPATCH __attribute__((optimize("no-crossjumping", "no-gcse")))
#else
#define LUAI_DISTINCT_DISPATCH
#endif

template <bool Counting>
LUAI_DISTINCT_DISPATCH static void executeloop(lua_State* L) {
    static void* const kDispatch[kNumInternalOpcodes] = {
#define LUAI_OPLABEL(name, ...) &&L_##name,
        LUAI_OPCODES(LUAI_OPLABEL) LUAI_INTERNAL_OPCODES(LUAI_OPLABEL)
#undef LUAI_OPLABEL
    };
    CallInfo* ci;
    TValue* k;
    TValue* base;
    const Instruction* pc;
    Instruction i;
    LOADFRAME();
    DISPATCH();

L_HOOK:
    __attribute__((unused));  // only the counting copy jumps here
    if constexpr (Counting) {
        L->hookcount = L->basehookcount;
        PROTECT(callcounthook(L));
    }
    goto* kDispatch[GET_OPCODE(i)];
L_MOVE:
    setobj(RA(), RB());
    DISPATCH();
L_LOADK:
    setobj(RA(), KBx());
    DISPATCH();
L_LOADBOOL:
    setbvalue(RA(), GETARG_B(i));
    if (GETARG_C(i)) pc++;
    DISPATCH();
L_LOADNIL : {
    TValue* rb = RB();
    for (TValue* r = RA(); r <= rb; r++) setnilvalue(r);
    DISPATCH();
}
L_GETUPVAL:
    setobj(RA(), ci->cl->upvals[GETARG_B(i)]->v);
    DISPATCH();
L_GETGLOBAL : {
    TValue* rb = KBx();
    Table* env = ci->cl->env;
    const TValue* res = indexstr(L, env, tsvalue(rb));
    if (res != nullptr) {
        setobj(RA(), res);
    } else {
        TValue g;
        sethvalue(&g, env);
        PROTECT(vgettable(L, &g, rb, RA()));
    }
    DISPATCH();
}
L_GETTABLE : {
    TValue* rb = RB();
    const TValue* rc = RKC();
    if (ttistable(rb)) {
        Table* h = hvalue(rb);
        if (ttisstring(rc)) {
            const TValue* res = indexstr(L, h, tsvalue(rc));
            if (res != nullptr) {
                setobj(RA(), res);
                DISPATCH();
            }
        } else {
            const TValue* res = ttisnumber(rc) ? getint_fast(h, nvalue(rc)) : nullptr;
            if (res == nullptr) res = get(h, rc);
            if (!ttisnil(res) || fasttm(L, h->metatable, TM_INDEX) == nullptr) {
                setobj(RA(), res);
                DISPATCH();
            }
        }
    }
    PROTECT(vgettable(L, rb, rc, RA()));
    DISPATCH();
}
L_SETGLOBAL : {
    // A global that is there already (or a table with no "__newindex") is set in place.
    Table* env = ci->cl->env;
    TValue* field = const_cast<TValue*>(getstr(env, tsvalue(KBx())));
    if (field != &kNilObject && (!ttisnil(field) || fasttm(L, env->metatable, TM_NEWINDEX) == nullptr)) {
        env->flags = 0;  // the key may name an event of a metatable
        setobj(field, RA());
        DISPATCH();
    }
    TValue g;
    sethvalue(&g, env);
    PROTECT(vsettable(L, &g, KBx(), RA()));
    DISPATCH();
}
L_SETUPVAL:
    setobj(ci->cl->upvals[GETARG_B(i)]->v, RA());
    DISPATCH();
L_SETTABLE : {
    TValue* ra = RA();
    const TValue* rb = RKB();
    if (ttistable(ra)) {
        Table* h = hvalue(ra);
        TValue* slot = nullptr;
        if (ttisstring(rb)) {
            slot = const_cast<TValue*>(getstr(h, tsvalue(rb)));
            if (slot == &kNilObject) slot = nullptr;
            h->flags = 0;  // the key may name an event of a metatable
        } else if (ttisnumber(rb)) {
            slot = const_cast<TValue*>(getint_fast(h, nvalue(rb)));
        }
        if (slot != nullptr && (!ttisnil(slot) || fasttm(L, h->metatable, TM_NEWINDEX) == nullptr)) {
            setobj(slot, RKC());
            DISPATCH();
        }
    }
    PROTECT(vsettable(L, ra, rb, RKC()));
    DISPATCH();
}
L_NEWTABLE : {
    // The sizes are hints: a larger table grows as it fills. Beyond a few thousand slots the
    // hint is not followed, so that no single instruction can allocate (and have the
    // collector walk) more than a fraction of a megabyte.
    int b = fb2int(GETARG_B(i));
    if (b > kMaxPresizedSlots) b = kMaxPresizedSlots;
    int c = GETARG_C(i);
    if (c > kMaxPresizedLogNodes) c = kMaxPresizedLogNodes;
    SAVEPC();
    sethvalue(RA(), newtable(L, b, c));
    L->top = ci->top;  // every register of the frame is live for the collector
    PROTECT(gccheck(L));
    DISPATCH();
}
L_SELF_KS : {
    TValue* ra = RA();
    TValue rb = *RB();
    setobj(ra + 1, &rb);
    const TValue* rc = RCK();
    if (ttistable(&rb)) {
        const TValue* res = indexstr(L, hvalue(&rb), tsvalue(rc));
        if (res != nullptr) {
            setobj(ra, res);
            DISPATCH();
        }
    }
    PROTECT(vgettable(L, RB(), rc, ra));
    DISPATCH();
}
L_GETTABLE_KS : {
    TValue* rb = RB();
    const TValue* rc = RCK();
    if (ttistable(rb)) {
        const TValue* res = indexstr(L, hvalue(rb), tsvalue(rc));
        if (res != nullptr) {
            setobj(RA(), res);
            DISPATCH();
        }
    }
    PROTECT(vgettable(L, rb, rc, RA()));
    DISPATCH();
}
L_ADD_RR:
    ARITH_WITH(+, TM_ADD, RB(), RCREG())
L_ADD_RK:
    ARITH_WITH(+, TM_ADD, RB(), RCK())
L_ADD_KR:
    ARITH_WITH(+, TM_ADD, RBK(), RCREG())
L_SUB_RR:
    ARITH_WITH(-, TM_SUB, RB(), RCREG())
L_SUB_RK:
    ARITH_WITH(-, TM_SUB, RB(), RCK())
L_SUB_KR:
    ARITH_WITH(-, TM_SUB, RBK(), RCREG())
L_MUL_RR:
    ARITH_WITH(*, TM_MUL, RB(), RCREG())
L_MUL_RK:
    ARITH_WITH(*, TM_MUL, RB(), RCK())
L_MUL_KR:
    ARITH_WITH(*, TM_MUL, RBK(), RCREG())
L_DIV_RR:
    ARITH_WITH(/, TM_DIV, RB(), RCREG())
L_DIV_RK:
    ARITH_WITH(/, TM_DIV, RB(), RCK())
L_DIV_KR:
    ARITH_WITH(/, TM_DIV, RBK(), RCREG())
L_LT_RR:
    COMPARE_WITH(<, lessthan, RB(), RCREG())
L_LT_RK:
    COMPARE_WITH(<, lessthan, RB(), RCK())
L_LT_KR:
    COMPARE_WITH(<, lessthan, RBK(), RCREG())
L_LE_RR:
    COMPARE_WITH(<=, lessequal, RB(), RCREG())
L_LE_RK:
    COMPARE_WITH(<=, lessequal, RB(), RCK())
L_LE_KR:
    COMPARE_WITH(<=, lessequal, RBK(), RCREG())
L_EQ_RK : {
    bool r;
    const TValue* rb = RB();
    const TValue* rc = RCK();
    // A constant is a number, a string or nil: no metamethod can be involved.
    if (rb->tt != rc->tt) {
        r = false;
    } else if (ttisnumber(rb)) {
        r = nvalue(rb) == nvalue(rc);
    } else {
        r = rawequalobj(rb, rc);
    }
    CONDJUMP(r);
}
L_SELF : {
    TValue* ra = RA();
    TValue rb = *RB();
    setobj(ra + 1, &rb);
    const TValue* rc = RKC();
    if (ttistable(&rb)) {
        Table* h = hvalue(&rb);
        const TValue* res;
        if (ttisstring(rc)) {
            res = indexstr(L, h, tsvalue(rc));
        } else {
            res = get(h, rc);
            if (ttisnil(res) && fasttm(L, h->metatable, TM_INDEX) != nullptr) res = nullptr;
        }
        if (res != nullptr) {
            setobj(ra, res);
            DISPATCH();
        }
    }
    PROTECT(vgettable(L, RB(), rc, ra));
    DISPATCH();
}
L_ADD:
    ARITH_OP(+, TM_ADD)
L_SUB:
    ARITH_OP(-, TM_SUB)
L_MUL:
    ARITH_OP(*, TM_MUL)
L_DIV:
    ARITH_OP(/, TM_DIV)
L_BAND:
L_BOR:
L_SHL:
L_SHR : {
    // Numbers only: no string coercion and no metamethod.
    const TValue* rb = RKB();
    const TValue* rc = RKC();
    if (!ttisnumber(rb) || !ttisnumber(rc)) {
        SAVEPC();
        aritherror(L, rb, rc);
    }
    setnvalue(RA(), bitwise(GET_OPCODE(i), nvalue(rb), nvalue(rc)));
    DISPATCH();
}
L_POW : {
    PROTECT(arith(L, RA(), RKB(), RKC(), TM_POW));
    DISPATCH();
}
L_UNM : {
    TValue* rb = RB();
    TValue temp;
    const TValue* n = tonumber(rb, &temp);
    if (n != nullptr) {
        setnvalue(RA(), -nvalue(n));
    } else {
        TValue nil;
        setnilvalue(&nil);
        SAVEPC();
        if (!callbinTM(L, rb, &nil, savestack(L, RA()), TM_UNM)) aritherror(L, rb, &nil);
        base = L->base;
        ci = L->ci;
    }
    DISPATCH();
}
L_NOT:
    setbvalue(RA(), l_isfalse(RB()));
    DISPATCH();
L_CONCAT : {
    int b = GETARG_B(i);
    int c = GETARG_C(i);
    PROTECT(concat(L, c - b + 1, c));
    setobj(RA(), base + b);
    L->top = ci->top;  // every register of the frame is live for the collector
    PROTECT(gccheck(L));
    DISPATCH();
}
L_JMP:
    pc += GETARG_sBx(i);
    DISPATCH();
L_EQ : {
    bool r;
    const TValue* rb = RKB();
    const TValue* rc = RKC();
    if (rb->tt != rc->tt) {
        r = false;
    } else if (ttisnumber(rb)) {
        r = nvalue(rb) == nvalue(rc);
    } else if (!ttistable(rb) && !ttisuserdata(rb)) {
        r = rawequalobj(rb, rc);  // no metamethod can be involved
    } else {
        PROTECT(r = equalobj(L, rb, rc));
    }
    CONDJUMP(r);
}
L_LT:
    COMPARE_OP(<, lessthan)
L_LE:
    COMPARE_OP(<=, lessequal)
L_TEST : {
    TValue* rb = RB();
    if (l_isfalse(rb) == (GETARG_C(i) != 0)) {
        pc++;
    } else {
        setobj(RA(), rb);
        pc += GETARG_sBx(*pc) + 1;
    }
    DISPATCH();
}
L_CALL : {
    TValue* ra = RA();
    int b = GETARG_B(i);
    int nresults = GETARG_C(i) - 1;
    SETCALLTOP(ra, b);
    SAVEPC();
    if (ttisfunction(ra) && !clvalue(ra)->c.isC) {
        // Lua to Lua call without varargs: the frame is set up here, no C++ recursion.
        LClosure* ncl = &clvalue(ra)->l;
        Proto* p = ncl->p;
        TValue* nbase = ra + 1;
        if (!p->is_vararg && L->stack_last - nbase > p->maxstacksize && L->ci != L->end_ci) {
            TValue* limit = nbase + p->numparams;
            if (L->top > limit) L->top = limit;
            ci = enterluaframe(L, ra, nbase, p, nresults);
            k = p->k;
            base = nbase;
            pc = p->code;
            DISPATCH();
        }
    }
    PrecallResult r = precall(L, ra, nresults);
    AFTERPRECALL(r);
    if (nresults >= 0) L->top = ci->top;
    DISPATCH();
}
L_TAILCALL : {
    TValue* ra = RA();
    int b = GETARG_B(i);
    SETCALLTOP(ra, b);
    SAVEPC();
    if (ttisfunction(ra) && !clvalue(ra)->c.isC) {
        // Reuse this call's record: the callee replaces the caller.
        if (L->openupval) closeupvals(L, base);
        TValue* func = ci->func;
        int n = static_cast<int>(L->top - ra);
        for (int j = 0; j < n; j++) setobj(func + j, ra + j);
        L->top = func + n;
        int nres = ci->nresults;
        uint8_t fresh = ci->fresh;
        int tailcalls = ci->tailcalls < 0x7FFFFFFF ? ci->tailcalls + 1 : ci->tailcalls;
        L->ci--;
        precall(L, func, nres);
        L->ci->fresh = fresh;
        L->ci->tailcalls = tailcalls;
        LOADFRAME();
        DISPATCH();
    }
    PrecallResult r = precall(L, ra, LUA_MULTRET);
    AFTERPRECALL(r);
    // A C function was called: return whatever it returned.
    i = CREATE_ABC(OP_RETURN, GETARG_A(i), 0, 0);
    goto L_RETURN;
}
L_RETURN : {
    TValue* ra = RA();
    if (L->openupval && reinterpret_cast<UpVal*>(L->openupval)->v >= base) closeupvals(L, base);
    int b = GETARG_B(i);
    bool fresh = ci->fresh;
    int wanted = ci->nresults;
    TValue* res = ci->func;
    if (b == 2 && wanted == 1 && !fresh) {
        // One value returned to a call in this loop that wants one: the common case.
        setobj(res, ra);
        L->ci = --ci;
        L->base = base = ci->base;
        L->top = ci->top;
        k = ci->k;
        pc = ci->savedpc;
        DISPATCH();
    }
    if (b != 0) L->top = ra + b - 1;
    L->ci = --ci;
    L->base = ci->base;
    TValue* last = L->top;
    if (wanted < 0) {
        while (ra < last) setobj(res++, ra++);
        L->top = res;
        if (fresh) return;
    } else {
        for (; wanted > 0 && ra < last; wanted--) setobj(res++, ra++);
        for (; wanted > 0; wanted--) setnilvalue(res++);
        L->top = res;
        if (fresh) return;
        L->top = ci->top;
    }
    k = ci->k;
    base = ci->base;
    pc = ci->savedpc;
    DISPATCH();
}
L_FORLOOP : {
    TValue* ra = RA();
    if (ttisnumber(ra) && ttisnumber(ra + 1) && ttisnumber(ra + 2)) {
        double step = nvalue(ra + 2);
        double idx = nvalue(ra) + step;
        double limit = nvalue(ra + 1);
        if (step > 0 ? idx <= limit : idx >= limit) {
            pc += GETARG_sBx(i);
            setnvalue(ra, idx);
        }
        DISPATCH();
    }
    SAVEPC();
    TValue t1, t2;
    if (!ttisnumber(ra)) runerror(L, "`for' initial value must be a number");
    const TValue* plimit = tonumber(ra + 1, &t1);
    if (plimit == nullptr) runerror(L, "`for' limit must be a number");
    setobj(ra + 1, plimit);
    const TValue* pstep = tonumber(ra + 2, &t2);
    if (pstep == nullptr) runerror(L, "`for' step must be a number");
    setobj(ra + 2, pstep);
    double step = nvalue(ra + 2);
    double idx = nvalue(ra) + step;
    double limit = nvalue(ra + 1);
    if (step > 0 ? idx <= limit : idx >= limit) {
        pc += GETARG_sBx(i);
        setnvalue(ra, idx);
    }
    DISPATCH();
}
L_TFORLOOP : {
    int nvar = GETARG_C(i) + 1;
    // The results land above the call: make room for all of them first.
    L->top = RA() + nvar + 5;
    PROTECT(checkstack(L, nvar));
    TValue* ra = RA();
    TValue* cb = ra + nvar + 2;
    setobj(cb, ra);
    setobj(cb + 1, ra + 1);
    setobj(cb + 2, ra + 2);
    L->top = cb + 3;
    PROTECT(call(L, cb, nvar));
    L->top = ci->top;
    ra = RA() + 2;
    cb = ra + nvar;
    do {
        nvar--;
        setobj(ra + nvar, cb + nvar);
    } while (nvar > 0);
    if (ttisnil(ra)) {
        pc++;
    } else {
        pc += GETARG_sBx(*pc) + 1;
    }
    DISPATCH();
}
L_TFORPREP : {
    TValue* ra = RA();
    if (ttistable(ra)) {
        // for k, v in t do: iterate with next.
        setobj(ra + 1, ra);
        SAVEPC();
        const TValue* nextf = ttistable(gt(L)) ? getstr(hvalue(gt(L)), newliteral(L, "next")) : &kNilObject;
        setobj(ra, nextf);
    }
    pc += GETARG_sBx(i);
    DISPATCH();
}
L_SETLIST:
L_SETLISTO : {
    TValue* ra = RA();
    int bc = GETARG_Bx(i);
    int n;
    if (GET_OPCODE(i) == OP_SETLIST) {
        n = (bc & (kFieldsPerFlush - 1)) + 1;
    } else {
        n = static_cast<int>(L->top - ra) - 1;
        L->top = ci->top;
    }
    if (!ttistable(ra)) {
        SAVEPC();
        runerror(L, "bad table in list constructor");
    }
    bc &= ~(kFieldsPerFlush - 1);
    Table* h = hvalue(ra);
    SAVEPC();
    for (; n > 0; n--) setobj(setnum(L, h, bc + n), ra + n);
    DISPATCH();
}
L_CLOSE:
    closeupvals(L, RA());
    DISPATCH();
L_CLOSURE : {
    LClosure* cl = ci->cl;
    Proto* p = cl->p->p[GETARG_Bx(i)];
    int nup = p->nups;
    SAVEPC();
    Closure* ncl = newLclosure(L, nup, cl->env);
    ncl->l.p = p;
    for (int j = 0; j < nup; j++, pc++) {
        if (GET_OPCODE(*pc) == OP_GETUPVAL) {
            ncl->l.upvals[j] = cl->upvals[GETARG_B(*pc)];
        } else {
            ncl->l.upvals[j] = findupval(L, base + GETARG_B(*pc));
        }
    }
    setclvalue(RA(), ncl);
    L->top = ci->top;  // every register of the frame is live for the collector
    PROTECT(gccheck(L));
    DISPATCH();
}
}

void execute(lua_State* L) {
    if (L->hook != nullptr) {
        executeloop<true>(L);
    } else {
        executeloop<false>(L);
    }
}

}  // namespace luai
