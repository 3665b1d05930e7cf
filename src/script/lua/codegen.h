// The code generator: expression descriptors, per-function compile state and the emitters
// the parser drives. Expressions stay symbolic (a constant, a local, a pending jump...)
// until their value is needed in a register, which saves moves.
#ifndef TESSAVALE_SCRIPT_LUA_CODEGEN_H
#define TESSAVALE_SCRIPT_LUA_CODEGEN_H

#include "script/lua/lexer.h"
#include "script/lua/opcodes.h"

namespace luai {

constexpr int kNoJump = -1;
constexpr int kMaxVars = 200;
constexpr int kMaxUpvalues = 32;
constexpr int kMaxParams = 100;

enum ExpKind {
    VVOID,  // no value
    VNIL,
    VTRUE,
    VFALSE,
    VK,          // info = constant index
    VLOCAL,      // info = register
    VUPVAL,      // info = upvalue index
    VGLOBAL,     // info = constant index of the name
    VINDEXED,    // info = table register, aux = key RK
    VJMP,        // info = pc of the jump
    VRELOCABLE,  // info = pc of an instruction whose A is still free
    VNONRELOC,   // info = register holding the value
    VCALL        // info = pc of the call
};

struct expdesc {
    ExpKind k;
    int info, aux;
    int t;  // jumps taken when the expression is true
    int f;  // jumps taken when it is false
};

inline void initexp(expdesc* e, ExpKind k, int info) {
    e->f = e->t = kNoJump;
    e->k = k;
    e->info = info;
    e->aux = 0;
}

struct BlockCnt;

struct FuncState {
    explicit FuncState(lua_State* state)
        : L(state),
          code(CountedAllocator<Instruction>(state)),
          lineinfo(CountedAllocator<int>(state)),
          k(CountedAllocator<TValue>(state)),
          p(CountedAllocator<Proto*>(state)),
          locvars(CountedAllocator<LocVar>(state)),
          upvalnames(CountedAllocator<TString*>(state)) {}
    FuncState* prev;
    LexState* ls;
    lua_State* L;
    BlockCnt* bl;
    Table* h;  // constant -> index, to share constants
    CountedVector<Instruction> code;
    CountedVector<int> lineinfo;
    CountedVector<TValue> k;
    CountedVector<Proto*> p;
    CountedVector<LocVar> locvars;
    CountedVector<TString*> upvalnames;
    int pc() const { return static_cast<int>(code.size()); }
    int lasttarget;  // pc of the last jump target
    int jpc;         // jumps waiting to be patched to the next instruction
    int freereg;
    int nactvar;
    int linedefined;
    int numparams;
    int is_vararg;
    int maxstacksize;
    int nups;
    expdesc upvalues[kMaxUpvalues];
    int actvar[kMaxVars];  // locvars index of each active local
};

enum BinOpr {
    OPR_ADD,
    OPR_SUB,
    OPR_MULT,
    OPR_DIV,
    OPR_BAND,
    OPR_BOR,
    OPR_SHL,
    OPR_SHR,  // compile like arithmetic: OP_ADD + their code
    OPR_POW,
    OPR_CONCAT,
    OPR_NE,
    OPR_EQ,
    OPR_LT,
    OPR_LE,
    OPR_GT,
    OPR_GE,
    OPR_AND,
    OPR_OR,
    OPR_NOBINOPR
};
enum UnOpr { OPR_MINUS, OPR_NOT, OPR_NOUNOPR };

int code(FuncState* fs, Instruction i, int line);
int codeABC(FuncState* fs, OpCode o, int a, int b, int c);
int codeABx(FuncState* fs, OpCode o, int a, int bx);
inline int codeAsBx(FuncState* fs, OpCode o, int a, int sbx) { return codeABx(fs, o, a, sbx + kMaxArgSBx); }
void fixline(FuncState* fs, int line);
void codenil(FuncState* fs, int from, int n);
void reserveregs(FuncState* fs, int n);
void checkstackregs(FuncState* fs, int n);
int stringK(FuncState* fs, TString* s);
int wstringK(FuncState* fs, TString* s);
int numberK(FuncState* fs, double r);
void dischargevars(FuncState* fs, expdesc* e);
int exp2anyreg(FuncState* fs, expdesc* e);
void exp2nextreg(FuncState* fs, expdesc* e);
void exp2val(FuncState* fs, expdesc* e);
int exp2RK(FuncState* fs, expdesc* e);
void codeself(FuncState* fs, expdesc* e, expdesc* key);
void indexed(FuncState* fs, expdesc* t, expdesc* k);
void goiftrue(FuncState* fs, expdesc* e);
void storevar(FuncState* fs, expdesc* var, expdesc* e);
void setcallreturns(FuncState* fs, expdesc* e, int nresults);
int jump(FuncState* fs);
void patchlist(FuncState* fs, int list, int target);
void patchtohere(FuncState* fs, int list);
void concatjumps(FuncState* fs, int* l1, int l2);
int getlabel(FuncState* fs);
void prefix(FuncState* fs, UnOpr op, expdesc* v);
void infix(FuncState* fs, BinOpr op, expdesc* v);
void posfix(FuncState* fs, BinOpr op, expdesc* v1, expdesc* v2);
void freeexp(FuncState* fs, expdesc* e);
inline Instruction& getcode(FuncState* fs, const expdesc* e) { return fs->code[e->info]; }

}  // namespace luai

#endif
