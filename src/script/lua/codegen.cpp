/*
 * Turns the parser's expression descriptions into instructions, delaying each choice of register
 * as long as it can. An expdesc starts as a constant, variable, call or jump; dischargevars makes
 * it readable, and the exp2 functions settle it in a register or constant operand. Registers form
 * a stack whose top is freereg, so temporaries are released before the result claims its place.
 * Jumps with no known target are chained through their own offset fields, headed by the t and f
 * lists of an expression or by jpc for those aimed at the next instruction. Binary operators need
 * infix before the right operand is coded and posfix after it.
 */
#include "script/lua/codegen.h"

#include "script/lua/table.h"

namespace luai {

static bool hasjumps(const expdesc* e) { return e->t != e->f; }

// Covers registers from to from + n - 1. After LOADNIL 2 3, a request for two registers from 4
// just widens it to LOADNIL 2 5. A jump landing here would skip the earlier instruction and leave
// the added registers unset, hence the lasttarget test.
void codenil(FuncState* fs, int from, int n) {
    // Extend a LOADNIL just before, unless a jump lands between the two.
    if (fs->pc() > fs->lasttarget && fs->pc() > 0) {
        Instruction* previous = &fs->code[fs->pc() - 1];
        if (GET_OPCODE(*previous) == OP_LOADNIL) {
            int pfrom = GETARG_A(*previous);
            int pto = GETARG_B(*previous);
            if (pfrom <= from && from <= pto + 1) {
                if (from + n - 1 > pto) SETARG_B(previous, from + n - 1);
                return;
            }
        }
    }
    codeABC(fs, OP_LOADNIL, from, from + n - 1, 0);
}

// Takes jpc away before emitting, or code would aim the waiting jumps at this JMP. They join its
// list instead and later go straight to the final target.
int jump(FuncState* fs) {
    int jpc = fs->jpc;
    fs->jpc = kNoJump;
    int j = codeAsBx(fs, OP_JMP, 0, kNoJump);
    concatjumps(fs, &j, jpc);
    return j;
}

// The test and its JMP must stay adjacent: getjumpcontrol finds the test by looking one
// instruction back. The result is the index of the JMP.
static int condjump(FuncState* fs, OpCode op, int a, int b, int c) {
    codeABC(fs, op, a, b, c);
    return jump(fs);
}

// Offsets count from the instruction after the jump: from 10 to 15 the offset is 4. The same
// encoding stores the link to the next jump while a list is unresolved.
static void fixjump(FuncState* fs, int pc, int dest) {
    int offset = dest - (pc + 1);
    if (offset > kMaxArgSBx || offset < -kMaxArgSBx) syntaxerror(fs->ls, "control structure too long");
    SETARG_sBx(&fs->code[pc], offset);
}

// Recording the position in lasttarget keeps codenil from merging across it.
int getlabel(FuncState* fs) {
    fs->lasttarget = fs->pc();
    return fs->pc();
}

static int getjump(FuncState* fs, int pc) {
    int offset = GETARG_sBx(fs->code[pc]);
    return offset == kNoJump ? kNoJump : (pc + 1) + offset;
}

// The instruction that decides a jump: the test before it, if there is one.
static Instruction* getjumpcontrol(FuncState* fs, int pc) {
    Instruction* pi = &fs->code[pc];
    if (pc >= 1 && kOpProperties[GET_OPCODE(*(pi - 1))].isTest) return pi - 1;
    return pi;
}

// Whether some jump of the list needs a value produced (is not a TEST with this sense).
static bool needvalue(FuncState* fs, int list, int cond) {
    // Comparisons and plain jumps leave no operand value behind, so one of them in the list is
    // enough to require explicit booleans.
    for (; list != kNoJump; list = getjump(fs, list)) {
        Instruction i = *getjumpcontrol(fs, list);
        if (GET_OPCODE(i) != OP_TEST || GETARG_C(i) != cond) return true;
    }
    return false;
}

static void patchtestreg(Instruction* i, int reg) {
    if (reg == kNoReg) reg = GETARG_B(*i);
    SETARG_A(i, reg);
}

static void patchlistaux(FuncState* fs, int list, int ttarget, int treg, int ftarget, int freg, int dtarget) {
    while (list != kNoJump) {
        // The link has to be read first, since fixjump overwrites the offset that holds it.
        int next = getjump(fs, list);
        Instruction* i = getjumpcontrol(fs, list);
        if (GET_OPCODE(*i) != OP_TEST) {
            fixjump(fs, list, dtarget);
        } else if (GETARG_C(*i)) {
            patchtestreg(i, treg);
            fixjump(fs, list, ttarget);
        } else {
            patchtestreg(i, freg);
            fixjump(fs, list, ftarget);
        }
        list = next;
    }
}

static void dischargejpc(FuncState* fs) {
    patchlistaux(fs, fs->jpc, fs->pc(), kNoReg, fs->pc(), kNoReg, fs->pc());
    fs->jpc = kNoJump;
}

void patchlist(FuncState* fs, int list, int target) {
    if (target == fs->pc()) {
        patchtohere(fs, list);
    } else {
        patchlistaux(fs, list, target, kNoReg, target, kNoReg, target);
    }
}

// The jumps are only parked in jpc. The next call of code resolves them to the instruction it
// appends, unless jump collects them first.
void patchtohere(FuncState* fs, int list) {
    getlabel(fs);
    concatjumps(fs, &fs->jpc, list);
}

// Appends list l2 to the end of l1 by walking to the last jump and pointing it at the head of l2.
// An empty l1 just takes over l2's head.
void concatjumps(FuncState* fs, int* l1, int l2) {
    if (l2 == kNoJump) return;
    if (*l1 == kNoJump) {
        *l1 = l2;
        return;
    }
    int list = *l1;
    int next;
    while ((next = getjump(fs, list)) != kNoJump) list = next;
    fixjump(fs, list, l2);
}

// Register numbers must stay below kMaxStack because exp2RK encodes constant operands as kMaxStack
// plus their index.
void checkstackregs(FuncState* fs, int n) {
    int newstack = fs->freereg + n;
    if (newstack > fs->maxstacksize) {
        if (newstack >= kMaxStack) syntaxerror(fs->ls, "function or expression too complex");
        fs->maxstacksize = newstack;
    }
}

void reserveregs(FuncState* fs, int n) {
    checkstackregs(fs, n);
    fs->freereg += n;
}

// Constants and active locals are left alone. The call only lowers the top, so temporaries must be
// released from the highest down.
static void freereg(FuncState* fs, int reg) {
    if (!ISK(reg) && reg >= fs->nactvar) fs->freereg--;
}

void freeexp(FuncState* fs, expdesc* e) {
    if (e->k == VNONRELOC) freereg(fs, e->info);
}

// Frees two operand registers, the higher one first (registers are a stack).
static void freeregs(FuncState* fs, int r1, int r2) {
    bool k1 = ISK(r1) || r1 < fs->nactvar;
    bool k2 = ISK(r2) || r2 < fs->nactvar;
    if (!k1 && !k2) {
        fs->freereg -= 2;
    } else if (!k1 || !k2) {
        fs->freereg--;
    }
}

// The table fs->h maps a constant to its index in fs->k, so a repeated constant returns the first
// index instead of growing the list.
static int addk(FuncState* fs, const TValue* key, const TValue* v) {
    const TValue* idx = get(fs->h, key);
    if (ttisnumber(idx)) return static_cast<int>(nvalue(idx));
    int n = static_cast<int>(fs->k.size());
    if (n >= kMaxArgBx) overflowerror(fs->ls, "constant table overflow");
    setnvalue(settable(fs->L, fs->h, key), n);
    fs->k.push_back(*v);
    return n;
}

int stringK(FuncState* fs, TString* s) {
    TValue o;
    setsvalue(&o, s);
    return addk(fs, &o, &o);
}

int wstringK(FuncState* fs, TString* s) {
    TValue o;
    setwsvalue(&o, s);
    return addk(fs, &o, &o);
}

int numberK(FuncState* fs, double r) {
    TValue o;
    setnvalue(&o, r);
    if (r != r) {
        // NaN cannot be a key: never shared.
        int n = static_cast<int>(fs->k.size());
        fs->k.push_back(o);
        return n;
    }
    return addk(fs, &o, &o);
}

static int nilK(FuncState* fs) {
    TValue k, v;
    sethvalue(&k, fs->h);  // nil cannot be a key: the table itself stands for it
    setnilvalue(&v);
    return addk(fs, &k, &v);
}

// The operand is the count plus one, so one result is stored as 2. That single result replaces the
// function in its register, where poscall starts writing results, so the call's A operand names
// the value.
void setcallreturns(FuncState* fs, expdesc* e, int nresults) {
    if (e->k == VCALL) {
        SETARG_C(&getcode(fs, e), nresults + 1);
        if (nresults == 1) {
            e->k = VNONRELOC;
            e->info = GETARG_A(getcode(fs, e));
        }
    }
}

// A VRELOCABLE result has its instruction written with a placeholder 0 as target; info is that
// instruction's index, and discharge2reg fills in the register later. A local already sits in a
// register and needs no code.
void dischargevars(FuncState* fs, expdesc* e) {
    switch (e->k) {
        case VLOCAL: e->k = VNONRELOC; break;
        case VUPVAL:
            e->info = codeABC(fs, OP_GETUPVAL, 0, e->info, 0);
            e->k = VRELOCABLE;
            break;
        case VGLOBAL:
            e->info = codeABx(fs, OP_GETGLOBAL, 0, e->info);
            e->k = VRELOCABLE;
            break;
        case VINDEXED:
            // Releasing the operands before the load lets the result reuse their place: with table
            // and key in 5 and 6, freereg falls from 7 to 5 and the value can land in 5.
            freeregs(fs, e->aux, e->info);
            e->info = codeABC(fs, OP_GETTABLE, 0, e->info, e->aux);
            e->k = VRELOCABLE;
            break;
        case VCALL: setcallreturns(fs, e, 1); break;
        default: break;
    }
}

static int codelabel(FuncState* fs, int a, int b, int jump) {
    getlabel(fs);
    return codeABC(fs, OP_LOADBOOL, a, b, jump);
}

// Puts the plain value into reg but ignores the jump lists. VJMP passes through unchanged and is
// finished by exp2reg.
static void discharge2reg(FuncState* fs, expdesc* e, int reg) {
    dischargevars(fs, e);
    switch (e->k) {
        case VNIL: codenil(fs, reg, 1); break;
        case VFALSE:
        case VTRUE: codeABC(fs, OP_LOADBOOL, reg, e->k == VTRUE, 0); break;
        case VK: codeABx(fs, OP_LOADK, reg, e->info); break;
        case VRELOCABLE: SETARG_A(&getcode(fs, e), reg); break;
        case VNONRELOC:
            if (reg != e->info) codeABC(fs, OP_MOVE, reg, e->info, 0);
            break;
        default: return;  // VVOID and VJMP: nothing to move
    }
    e->info = reg;
    e->k = VNONRELOC;
}

static void discharge2anyreg(FuncState* fs, expdesc* e) {
    if (e->k != VNONRELOC) {
        reserveregs(fs, 1);
        discharge2reg(fs, e, fs->freereg - 1);
    }
}

// Makes both the fall-through path and the jumps in t and f end with the value in reg. For a < b
// into register 3, the comparison's jump goes to LOADBOOL 3 1 0, while falling through reaches
// LOADBOOL 3 0 1, which loads false and skips the other.
static void exp2reg(FuncState* fs, expdesc* e, int reg) {
    discharge2reg(fs, e, reg);
    if (e->k == VJMP) concatjumps(fs, &e->t, e->info);
    if (hasjumps(e)) {
        int pf = kNoJump;
        int pt = kNoJump;
        if (needvalue(fs, e->t, 1) || needvalue(fs, e->f, 0)) {
            int fj = kNoJump;
            // A value already loaded into reg must jump over the two LOADBOOLs, or they would
            // overwrite it. A VJMP has no such value and falls into the false one.
            if (e->k != VJMP) fj = jump(fs);
            pf = codelabel(fs, reg, 0, 1);
            pt = codelabel(fs, reg, 1, 0);
            patchtohere(fs, fj);
        }
        int final = getlabel(fs);
        // A TEST whose sense fits its list copies the tested value to reg and goes to final; other
        // jumps take a boolean from the pair. If no pair was coded, needvalue has shown that pf
        // and pt go unused.
        patchlistaux(fs, e->f, pf, kNoReg, final, reg, pf);
        patchlistaux(fs, e->t, final, reg, pt, kNoReg, pt);
    }
    e->f = e->t = kNoJump;
    e->info = reg;
    e->k = VNONRELOC;
}

// Freeing before reserving keeps a temporary on top in place: a value in 5 with freereg 6 is
// assigned 5 again, and no MOVE is coded.
void exp2nextreg(FuncState* fs, expdesc* e) {
    dischargevars(fs, e);
    freeexp(fs, e);
    reserveregs(fs, 1);
    exp2reg(fs, e, fs->freereg - 1);
}

int exp2anyreg(FuncState* fs, expdesc* e) {
    dischargevars(fs, e);
    if (e->k == VNONRELOC) {
        if (!hasjumps(e)) return e->info;
        // Resolving the jumps writes to the register, which must not happen to an active local;
        // its value goes to a new register instead.
        if (e->info >= fs->nactvar) {
            exp2reg(fs, e, e->info);
            return e->info;
        }
    }
    exp2nextreg(fs, e);
    return e->info;
}

void exp2val(FuncState* fs, expdesc* e) {
    if (hasjumps(e)) {
        exp2anyreg(fs, e);
    } else {
        dischargevars(fs, e);
    }
}

// Returns a register number or kMaxStack plus a constant's index, whichever fits operand C. A
// constant with too high an index is loaded into a register.
int exp2RK(FuncState* fs, expdesc* e) {
    exp2val(fs, e);
    switch (e->k) {
        case VNIL:
            if (static_cast<int>(fs->k.size()) + kMaxStack <= kMaxArgC) {
                e->info = nilK(fs);
                e->k = VK;
                return e->info + kMaxStack;
            }
            break;
        case VK:
            if (e->info + kMaxStack <= kMaxArgC) return e->info + kMaxStack;
            break;
        default: break;
    }
    return exp2anyreg(fs, e);
}

void storevar(FuncState* fs, expdesc* var, expdesc* ex) {
    switch (var->k) {
        case VLOCAL:
            // A local is the target itself, so the value is built directly in its register and any
            // temporary can be given up first.
            freeexp(fs, ex);
            exp2reg(fs, ex, var->info);
            return;
        case VUPVAL: {
            int e = exp2anyreg(fs, ex);
            codeABC(fs, OP_SETUPVAL, e, var->info, 0);
            break;
        }
        case VGLOBAL: {
            int e = exp2anyreg(fs, ex);
            codeABx(fs, OP_SETGLOBAL, e, var->info);
            break;
        }
        case VINDEXED: {
            int e = exp2RK(fs, ex);
            codeABC(fs, OP_SETTABLE, var->info, var->aux, e);
            break;
        }
        default: break;
    }
    freeexp(fs, ex);
}

// SELF fills two consecutive registers, so the object's temporary is freed first: an object in 5
// gives func 5 with 6 beside it. A key that needs a register lands above both and is freed
// afterwards.
void codeself(FuncState* fs, expdesc* e, expdesc* key) {
    exp2anyreg(fs, e);
    freeexp(fs, e);
    int func = fs->freereg;
    reserveregs(fs, 2);
    codeABC(fs, OP_SELF, func, e->info, exp2RK(fs, key));
    freeexp(fs, key);
    e->info = func;
    e->k = VNONRELOC;
}

static void invertjump(FuncState* fs, expdesc* e) {
    Instruction* pc = getjumpcontrol(fs, e->info);
    SETARG_A(pc, !(GETARG_A(*pc)));
}

// Codes a jump taken when the truth of e equals cond. The TEST starts with no destination;
// patchtestreg sets one when the list is resolved.
static int jumponcond(FuncState* fs, expdesc* e, int cond) {
    if (e->k == VRELOCABLE) {
        Instruction ie = getcode(fs, e);
        if (GET_OPCODE(ie) == OP_NOT) {
            // The NOT must be the last instruction emitted. Its line entry goes too, as code and
            // lineinfo share indexes.
            fs->code.pop_back();  // drop the NOT and test its operand the other way
            fs->lineinfo.pop_back();
            return condjump(fs, OP_TEST, kNoReg, GETARG_B(ie), !cond);
        }
    }
    discharge2anyreg(fs, e);
    freeexp(fs, e);
    return condjump(fs, OP_TEST, kNoReg, e->info, cond);
}

// Execution falls through when e is true, and the exits for false gather in e->f. A comparison
// jumps when true, so its sense is inverted first; goiffalse can use that jump as it is.
void goiftrue(FuncState* fs, expdesc* e) {
    int pc;
    dischargevars(fs, e);
    switch (e->k) {
        case VK:
        case VTRUE:
            pc = kNoJump;  // always true
            break;
        case VFALSE: pc = jump(fs); break;
        case VJMP:
            invertjump(fs, e);
            pc = e->info;
            break;
        default: pc = jumponcond(fs, e, 0); break;
    }
    concatjumps(fs, &e->f, pc);
}

static void goiffalse(FuncState* fs, expdesc* e) {
    int pc;
    dischargevars(fs, e);
    switch (e->k) {
        case VNIL:
        case VFALSE: pc = kNoJump; break;
        case VTRUE: pc = jump(fs); break;
        case VJMP: pc = e->info; break;
        default: pc = jumponcond(fs, e, 1); break;
    }
    concatjumps(fs, &e->t, pc);
}

static void codenot(FuncState* fs, expdesc* e) {
    dischargevars(fs, e);
    switch (e->k) {
        case VNIL:
        case VFALSE: e->k = VTRUE; break;
        case VK:
        case VTRUE: e->k = VFALSE; break;
        case VJMP: invertjump(fs, e); break;
        case VRELOCABLE:
        case VNONRELOC:
            discharge2anyreg(fs, e);
            freeexp(fs, e);
            e->info = codeABC(fs, OP_NOT, 0, e->info, 0);
            e->k = VRELOCABLE;
            break;
        default: break;
    }
    // Exits for true become exits for false. A moved TEST no longer fits its list's sense, so
    // needvalue makes exp2reg produce a boolean instead of keeping the operand.
    int temp = e->f;
    e->f = e->t;
    e->t = temp;
}

// The table must already be in the register named by t->info, which dischargevars uses as the
// GETTABLE operand.
void indexed(FuncState* fs, expdesc* t, expdesc* k) {
    t->aux = exp2RK(fs, k);
    t->k = VINDEXED;
}

void prefix(FuncState* fs, UnOpr op, expdesc* e) {
    if (op == OPR_MINUS) {
        exp2val(fs, e);
        // For -5 the constant 5 is replaced by the constant -5 and no instruction is coded.
        if (e->k == VK && ttisnumber(&fs->k[e->info])) {
            e->info = numberK(fs, -nvalue(&fs->k[e->info]));
        } else {
            exp2anyreg(fs, e);
            freeexp(fs, e);
            e->info = codeABC(fs, OP_UNM, 0, e->info, 0);
            e->k = VRELOCABLE;
        }
    } else {
        codenot(fs, e);
    }
}

// Settles the left operand before any code of the right one exists. For "and", true exits land at
// the start of the right operand while false exits stay open in v->f; "or" mirrors this.
void infix(FuncState* fs, BinOpr op, expdesc* v) {
    switch (op) {
        case OPR_AND:
            goiftrue(fs, v);
            patchtohere(fs, v->t);
            v->t = kNoJump;
            break;
        case OPR_OR:
            goiffalse(fs, v);
            patchtohere(fs, v->f);
            v->f = kNoJump;
            break;
        case OPR_CONCAT:
            exp2nextreg(fs, v);  // operands must be in consecutive registers
            break;
        default: exp2RK(fs, v); break;
    }
}

static void codebinop(FuncState* fs, expdesc* res, BinOpr op, int o1, int o2) {
    if (op <= OPR_POW) {
        // Relies on the arithmetic operators and their opcodes being declared in the same order.
        OpCode opc = static_cast<OpCode>((op - OPR_ADD) + OP_ADD);
        res->info = codeABC(fs, opc, 0, o1, o2);
        res->k = VRELOCABLE;
    } else {
        // Comparisons: > and >= swap the operands; ~= is == with the opposite sense.
        static const OpCode ops[] = {OP_EQ, OP_EQ, OP_LT, OP_LE, OP_LT, OP_LE};
        OpCode opc = ops[op - OPR_NE];
        int cond = 1;
        if (op == OPR_NE) cond = 0;
        // a > b is coded as b < a, and a >= b as b <= a.
        if (op >= OPR_GT) {
            int temp = o1;
            o1 = o2;
            o2 = temp;
        }
        res->info = condjump(fs, opc, cond, o1, o2);
        res->k = VJMP;
    }
}

void posfix(FuncState* fs, BinOpr op, expdesc* e1, expdesc* e2) {
    switch (op) {
        case OPR_AND:
            dischargevars(fs, e2);
            // The result is the right operand plus the false exits of both sides. infix emptied
            // e1->t, so taking over e2->t loses nothing.
            concatjumps(fs, &e1->f, e2->f);
            e1->k = e2->k;
            e1->info = e2->info;
            e1->aux = e2->aux;
            e1->t = e2->t;
            break;
        case OPR_OR:
            dischargevars(fs, e2);
            concatjumps(fs, &e1->t, e2->t);
            e1->k = e2->k;
            e1->info = e2->info;
            e1->aux = e2->aux;
            e1->f = e2->f;
            break;
        case OPR_CONCAT:
            exp2val(fs, e2);
            if (e2->k == VRELOCABLE && GET_OPCODE(getcode(fs, e2)) == OP_CONCAT) {
                // a .. (b .. c): widen the inner concatenation to start at a.
                freeexp(fs, e1);
                // With a, b and c in 4, 5 and 6, the inner range 5 to 6 becomes 4 to 6 and one
                // instruction joins all three.
                SETARG_B(&getcode(fs, e2), e1->info);
                e1->k = e2->k;
                e1->info = e2->info;
            } else {
                exp2nextreg(fs, e2);
                freeexp(fs, e2);
                freeexp(fs, e1);
                e1->info = codeABC(fs, OP_CONCAT, 0, e1->info, e2->info);
                e1->k = VRELOCABLE;
            }
            break;
        default: {
            int o1 = exp2RK(fs, e1);
            int o2 = exp2RK(fs, e2);
            freeregs(fs, o1, o2);
            codebinop(fs, e1, op, o1, o2);
            break;
        }
    }
}

// Replaces the line of the newest instruction, so it must follow the emission directly; at least
// one instruction must exist.
void fixline(FuncState* fs, int line) { fs->lineinfo.back() = line; }

int code(FuncState* fs, Instruction i, int line) {
    // Must come before the append, while pc() is still the index the new instruction will get.
    dischargejpc(fs);
    fs->code.push_back(i);
    fs->lineinfo.push_back(line);
    return fs->pc() - 1;
}

int codeABC(FuncState* fs, OpCode o, int a, int b, int c) { return code(fs, CREATE_ABC(o, a, b, c), fs->ls->lastline); }

int codeABx(FuncState* fs, OpCode o, int a, int bx) { return code(fs, CREATE_ABx(o, a, bx), fs->ls->lastline); }

}  // namespace luai
