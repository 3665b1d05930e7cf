#include "script/lua/debuginfo.h"

#include "script/lua/vm.h"

#include "script/lua/call.h"
#include "script/lua/func.h"
#include "script/lua/meta.h"
#include "script/lua/opcodes.h"
#include "script/lua/strings.h"
#include "script/lua/table.h"

namespace luai {

static Proto* ciproto(CallInfo* ci) { return clvalue(ci->func)->l.p; }

static int currentpc(CallInfo* ci) {
    if (!ci->isLua) return -1;
    return static_cast<int>(ci->savedpc - ciproto(ci)->code) - 1;
}

int currentline(CallInfo* ci) {
    int pc = currentpc(ci);
    if (pc < 0) return -1;
    Proto* p = ciproto(ci);
    return pc < p->sizelineinfo ? p->lineinfo[pc] : 0;
}

static void addinfo(lua_State* L, const char* msg) {
    CallInfo* ci = L->ci;
    if (ci->isLua) {
        char buff[LUA_IDSIZE];
        int line = currentline(ci);
        chunkid(buff, getstr(ciproto(ci)->source), LUA_IDSIZE);
        pushfstring(L, "%s:%d: %s", buff, line, msg);
    }
}

void errormsg(lua_State* L) {
    if (L->errfunc != 0) {
        TValue* errfunc = restorestack(L, L->errfunc);
        if (!ttisfunction(errfunc)) throwerror(L, LUA_ERRERR);
        setobj(L->top, L->top - 1);  // the message becomes the handler's argument
        setobj(L->top - 1, errfunc);
        incr_top(L);
        call(L, L->top - 2, 1);
    }
    throwerror(L, LUA_ERRRUN);
}

void throwsyntax(lua_State* L) { throwerror(L, LUA_ERRSYNTAX); }

void runerror(lua_State* L, const char* fmt, ...) {
    va_list argp;
    va_start(argp, fmt);
    const char* msg = pushvfstring(L, fmt, argp);
    va_end(argp);
    addinfo(L, msg);
    errormsg(L);
}

// The last instruction before lastpc that wrote register reg, found by walking the code
// in order and following forward jumps that stay before lastpc. When nothing wrote it the
// final RETURN stands in, which names nothing.
static Instruction lastwriter(const Proto* p, int lastpc, int reg) {
    int last = p->sizecode - 1;
    for (int pc = 0; pc < lastpc; pc++) {
        Instruction i = canonical(p->code[pc]);
        OpCode op = GET_OPCODE(i);
        int a = GETARG_A(i);
        if (kOpProperties[op].setsA && a == reg) last = pc;
        switch (op) {
            case OP_LOADNIL:
                if (a <= reg && reg <= GETARG_B(i)) last = pc;
                break;
            case OP_SELF:
                if (reg == a + 1) last = pc;
                break;
            case OP_CALL:
            case OP_TAILCALL:
            case OP_TFORLOOP:
                if (reg >= a) last = pc;  // every register from the base up
                break;
            case OP_JMP:
            case OP_FORLOOP:
            case OP_TFORPREP: {
                int dest = pc + 1 + GETARG_sBx(i);
                if (pc < dest && dest <= lastpc) pc = dest - 1;
                break;
            }
            default: break;
        }
    }
    return canonical(p->code[last]);
}

// The name of a constant operand that is a string; "?" for a register or another constant.
static const char* kname(const Proto* p, int c) {
    if (ISK(c) && ttisstring(&p->k[c - kMaxStack])) return getstr(tsvalue(&p->k[c - kMaxStack]));
    return "?";
}

// How the value in a register at the current pc was named in the source: a local, a global,
// a field or a method. Upvalues and other values give no name.
static const char* getobjname(CallInfo* ci, int stackpos, const char** name) {
    if (!ci->isLua) return nullptr;
    Proto* p = ciproto(ci);
    int pc = currentpc(ci);
    *name = getlocalname(p, stackpos + 1, pc);
    if (*name) return "local";
    Instruction i = lastwriter(p, pc, stackpos);
    switch (GET_OPCODE(i)) {
        case OP_GETGLOBAL: *name = getstr(tsvalue(&p->k[GETARG_Bx(i)])); return "global";
        case OP_MOVE:
            if (GETARG_B(i) < GETARG_A(i)) return getobjname(ci, GETARG_B(i), name);
            break;
        case OP_GETTABLE: *name = kname(p, GETARG_C(i)); return "field";
        case OP_SELF: *name = kname(p, GETARG_C(i)); return "method";
        default: break;
    }
    return nullptr;
}

static bool isinstack(CallInfo* ci, const TValue* o) {
    for (TValue* p = ci->base; p < ci->top; p++) {
        if (o == p) return true;
    }
    return false;
}

void typeerror(lua_State* L, const TValue* o, const char* op) {
    const char* name = nullptr;
    const char* t = typenameof(o->tt);
    const char* kind = isinstack(L->ci, o) ? getobjname(L->ci, static_cast<int>(o - L->base), &name) : nullptr;
    if (kind) {
        runerror(L, "attempt to %s %s `%s' (a %s value)", op, kind, name, t);
    }
    runerror(L, "attempt to %s a %s value", op, t);
}

void concaterror(lua_State* L, const TValue* p1, const TValue* p2) {
    if (ttisstring(p1) || ttisnumber(p1)) p1 = p2;
    typeerror(L, p1, "concatenate");
}

void aritherror(lua_State* L, const TValue* p1, const TValue* p2) {
    TValue temp;
    if (tonumber(p1, &temp) != nullptr) p1 = p2;  // the first operand is fine: blame the second
    typeerror(L, p1, "perform arithmetic on");
}

void ordererror(lua_State* L, const TValue* p1, const TValue* p2) {
    const char* t1 = typenameof(p1->tt);
    const char* t2 = typenameof(p2->tt);
    if (t1[2] == t2[2]) {
        runerror(L, "attempt to compare two %s values", t1);
    }
    runerror(L, "attempt to compare %s with %s", t1, t2);
}

// ---- lua_getstack / lua_getinfo -------------------------------------------------------

int getstack(lua_State* L, int level, lua_Debug* ar) {
    CallInfo* ci;
    for (ci = L->ci; level > 0 && ci > L->base_ci; ci--) {
        level--;
        level -= ci->tailcalls;  // tail calls count as levels of their own
    }
    if (level > 0 || ci == L->base_ci) return 0;
    // A negative level is one of the calls a tail call replaced.
    ar->i_ci = level < 0 ? 0 : static_cast<int>(ci - L->base_ci);
    return 1;
}

static void funcinfo(lua_Debug* ar, const TValue* func) {
    Closure* cl = clvalue(func);
    if (cl->c.isC) {
        ar->source = "=[C]";
        ar->linedefined = -1;
        ar->what = "C";
    } else {
        ar->source = getstr(cl->l.p->source);
        ar->linedefined = cl->l.p->linedefined;
        ar->what = ar->linedefined == 0 ? "main" : "Lua";
    }
    chunkid(ar->short_src, ar->source, LUA_IDSIZE);
}

// The name of a global that holds the function, when a call site gives none: the first one
// found walking the globals' hash part from its end.
static const char* travglobals(lua_State* L, const TValue* func) {
    if (!ttistable(gt(L))) return nullptr;
    Table* g = hvalue(gt(L));
    for (int i = sizenode(g) - 1; i >= 0; i--) {
        const Node* n = &g->node[i];
        if (ttisstring(&n->key) && rawequalobj(&n->val, func)) return getstr(tsvalue(&n->key));
    }
    return nullptr;
}

// How the function of record ci was called, from the instruction of its caller.
static const char* getfuncname(CallInfo* ci, const char** name) {
    CallInfo* caller = ci - 1;
    if (ci->tailcalls > 0 || !caller->isLua) return nullptr;
    int pc = currentpc(caller);
    if (pc < 0) return nullptr;
    Instruction i = ciproto(caller)->code[pc];
    if (GET_OPCODE(i) == OP_CALL || GET_OPCODE(i) == OP_TAILCALL) return getobjname(caller, GETARG_A(i), name);
    return nullptr;
}

int getinfo(lua_State* L, const char* what, lua_Debug* ar) {
    CallInfo* ci = nullptr;
    TValue func;
    if (*what == '>') {
        what++;
        setobj(&func, L->top - 1);
        L->top--;
    } else if (ar->i_ci != 0) {
        ci = L->base_ci + ar->i_ci;
        setobj(&func, ci->func);
    } else {
        setnilvalue(&func);
    }
    if (!ttisfunction(&func)) {
        // A call a tail call replaced: nothing is known of it.
        ar->name = ar->namewhat = "";
        ar->what = "tail";
        ar->linedefined = ar->currentline = -1;
        ar->source = "=(tail call)";
        chunkid(ar->short_src, ar->source, LUA_IDSIZE);
        ar->nups = 0;
    }
    int status = 1;
    for (; *what; what++) {
        switch (*what) {
            case 'S':
                if (ttisfunction(&func)) funcinfo(ar, &func);
                break;
            case 'l': ar->currentline = ci ? currentline(ci) : -1; break;
            case 'u': ar->nups = ttisfunction(&func) ? clvalue(&func)->c.nupvalues : 0; break;
            case 'n':
                if (!ttisfunction(&func)) break;
                ar->namewhat = ci ? getfuncname(ci, &ar->name) : nullptr;
                if (ar->namewhat == nullptr) {
                    ar->name = travglobals(L, &func);
                    ar->namewhat = ar->name ? "global" : "";
                }
                break;
            case 'f':
                setobj(L->top, &func);
                incr_top(L);
                break;
            default: status = 0;
        }
    }
    return status;
}

}  // namespace luai
