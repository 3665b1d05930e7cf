#include "script/lua/debuginfo.h"

#include "script/lua/vm.h"

#include "script/lua/call.h"
#include "script/lua/func.h"
#include "script/lua/meta.h"
#include "script/lua/opcodes.h"
#include "script/lua/strings.h"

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

// Finds what produced a register at pc: the name of a local, global, field, upvalue or
// method. The search looks for the last instruction before pc that wrote the register.
static const char* getobjname(CallInfo* ci, int stackpos, const char** name) {
    if (!ci->isLua) return nullptr;
    Proto* p = ciproto(ci);
    int pc = currentpc(ci);
    *name = getlocalname(p, stackpos + 1, pc);
    if (*name) return "local";
    Instruction setter = 0;
    bool found = false;
    for (int j = 0; j < pc; j++) {
        Instruction i = p->code[j];
        OpCode op = GET_OPCODE(i);
        int a = GETARG_A(i);
        switch (op) {
            case OP_LOADNIL:
                if (a <= stackpos && stackpos <= GETARG_B(i)) {
                    setter = i;
                    found = true;
                }
                break;
            case OP_TFORLOOP:
                if (stackpos >= a + 2) found = false;
                break;
            case OP_CALL:
            case OP_TAILCALL:
                if (stackpos >= a) found = false;
                break;
            case OP_JMP: {
                // A forward jump that skips over pc makes the last write uncertain.
                int dest = j + 1 + GETARG_sBx(i);
                if (j < dest && dest <= pc) j = dest - 1;
                break;
            }
            case OP_SETLIST:
            case OP_SETLISTO: break;
            default:
                if (kOpProperties[op].setsA && a == stackpos) {
                    setter = i;
                    found = true;
                }
                if (op == OP_SELF && a + 1 == stackpos) {
                    setter = CREATE_ABC(OP_MOVE, a + 1, GETARG_B(i), 0);
                    found = true;
                }
                break;
        }
    }
    if (!found) return nullptr;
    switch (GET_OPCODE(setter)) {
        case OP_GETGLOBAL: {
            int g = GETARG_Bx(setter);
            if (g < p->sizek && ttisstring(&p->k[g])) {
                *name = getstr(tsvalue(&p->k[g]));
                return "global";
            }
            break;
        }
        case OP_MOVE: {
            int a = GETARG_A(setter);
            int b = GETARG_B(setter);
            if (b < a) {
                *name = getlocalname(p, b + 1, pc);
                if (*name) return "local";
            }
            break;
        }
        case OP_GETTABLE:
        case OP_SELF: {
            int c = GETARG_C(setter);
            if (ISK(c) && c - kMaxStack < p->sizek && ttisstring(&p->k[c - kMaxStack])) {
                *name = getstr(tsvalue(&p->k[c - kMaxStack]));
                return GET_OPCODE(setter) == OP_SELF ? "method" : "field";
            }
            break;
        }
        case OP_GETUPVAL: {
            int b = GETARG_B(setter);
            if (b < p->sizeupvalues) {
                *name = getstr(p->upvalues[b]);
                return "upvalue";
            }
            break;
        }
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
    if (level == 0 && ci > L->base_ci) {
        ar->i_ci = static_cast<int>(ci - L->base_ci);
        return 1;
    }
    if (level < 0) {
        ar->i_ci = 0;  // a level lost to a tail call
        return 1;
    }
    return 0;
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
    int status = 1;
    for (; *what; what++) {
        switch (*what) {
            case 'S':
                if (ttisfunction(&func)) {
                    funcinfo(ar, &func);
                } else {
                    ar->source = "=?";
                    ar->linedefined = -1;
                    ar->what = "tail";
                    chunkid(ar->short_src, ar->source, LUA_IDSIZE);
                }
                break;
            case 'l': ar->currentline = ci ? currentline(ci) : -1; break;
            case 'u': ar->nups = ttisfunction(&func) ? clvalue(&func)->c.nupvalues : 0; break;
            case 'n':
                ar->namewhat = ci ? getfuncname(ci, &ar->name) : nullptr;
                if (ar->namewhat == nullptr) {
                    ar->namewhat = "";
                    ar->name = nullptr;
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
