/*
 * Compiles a script to a Proto in one pass, without a syntax tree: the grammar rules are methods
 * that read tokens and emit code as they go. An expression stays pending in an expdesc until its
 * user knows which register or jump it needs. ls_->fs is the function being compiled; openfunc and
 * closefunc push and pop it, so a nested body is compiled in the middle of its parent. Blocks form
 * a similar chain inside a FuncState and resolve breaks, scopes and captures. Active local i lives
 * in register i, with temporaries above.
 */
#include "script/lua/parser.h"

#include <cmath>

#include "script/lua/codegen.h"
#include "script/lua/debuginfo.h"
#include "script/lua/func.h"
#include "script/lua/gc.h"
#include "script/lua/memory.h"
#include "script/lua/strings.h"
#include "script/lua/table.h"

namespace luai {

// Lives in the frame of the method that parses the block and is linked from the FuncState, so
// enterblock and leaveblock must pair up in strict nesting order.
struct BlockCnt {
    BlockCnt* previous;
    // Pending jumps out of the loop, kNoJump while there are none; leaveblock gives them their
    // target.
    int breaklist;
    int continuelist;  // jumps of `continue' statements aimed at this loop
    int nactvar;       // active locals outside the block
    bool upval;        // some local of the block is captured by a closure
    bool isbreakable;
};

namespace {

// Counted by enterlevel for both chunk and subexpr, so nested blocks and nested expressions share
// one bound on the C++ recursion.
constexpr int kMaxParserLevel = 200;
constexpr int kMaxAssignTargets = 1000;

// One target of a multiple assignment. prev leads to the target written before it, which sits in a
// calling frame and so outlives this one.
struct LHSAssign {
    LHSAssign* prev;
    expdesc v;
};

// The latest list item stays pending in v because a call in last place keeps all its results,
// while a call anywhere else is cut to one. Which case applies is known only once the parser sees
// what follows.
struct ConsControl {
    expdesc v;    // last list item read
    expdesc* t;   // the table
    int nh;       // record fields
    int na;       // list items
    int tostore;  // list items waiting for a SETLIST
};

class Parser {
public:
    explicit Parser(LexState* ls) : ls_(ls) {}
    Proto* mainfunc();

private:
    LexState* ls_;

    // The innermost open function. The result changes across openfunc and closefunc; a method that
    // keeps it in a local relies on nested bodies restoring ls_->fs before they return.
    FuncState* fs() { return ls_->fs; }
    void next() { nexttoken(ls_); }
    [[noreturn]] void errorexpected(int token) {
        syntaxerror(ls_, pushfstring(ls_->L, "`%s' expected", token2str(ls_, token)));
    }
    bool testnext(int c) {
        if (ls_->t.token == c) {
            next();
            return true;
        }
        return false;
    }
    void check(int c) {
        if (ls_->t.token != c) errorexpected(c);
    }
    void checknext(int c) {
        check(c);
        next();
    }
    void checkcondition(bool c, const char* msg) {
        if (!c) syntaxerror(ls_, msg);
    }
    // `where' is the line of the opening token. If that is still the current line, the short
    // message is enough; otherwise the message names the opener and its line.
    void checkmatch(int what, int who, int where) {
        if (!testnext(what)) {
            if (where == ls_->linenumber) errorexpected(what);
            syntaxerror(ls_, pushfstring(ls_->L, "`%s' expected (to close `%s' at line %d)", token2str(ls_, what),
                                         token2str(ls_, who), where));
        }
    }
    TString* strcheckname() {
        checkcondition(ls_->t.token == TK_NAME, "<name> expected");
        // The string is taken before next() moves on to another token.
        TString* ts = ls_->t.seminfo.ts;
        next();
        return ts;
    }
    void codestring(expdesc* e, TString* s) { initexp(e, VK, stringK(fs(), s)); }
    void checkname(expdesc* e) { codestring(e, strcheckname()); }
    void enterlevel() {
        if (++ls_->nestlevel > kMaxParserLevel) syntaxerror(ls_, "too many syntax levels");
    }
    void leavelevel() { ls_->nestlevel--; }

    // ---- variables ----
    int registerlocalvar(TString* varname) {
        // locvars keeps an entry for each local the function declares, even after its scope ends,
        // with the instruction range it covers. actvar maps the active ones to their entries.
        fs()->locvars.push_back(LocVar{varname, 0, 0});
        return static_cast<int>(fs()->locvars.size()) - 1;
    }
    // Declares the n-th pending local without making it visible: searchvar looks below nactvar
    // only, and adjustlocalvars raises that later. Callers can thus parse initial values in
    // between, with the old meaning of the name.
    void newlocalvar(TString* name, int n) {
        FuncState* f = fs();
        checklimit(ls_, f->nactvar + n + 1, kMaxVars, "local variables");
        f->actvar[f->nactvar + n] = registerlocalvar(name);
    }
    void newlocalvarstr(const char* name, int n) { newlocalvar(newstr(ls_->L, name), n); }
    LocVar& getlocvar(FuncState* f, int i) { return f->locvars[f->actvar[i]]; }
    // Activates the last nvars declared locals and starts their range at the next instruction.
    // With nactvar 2 and nvars 3, nactvar becomes 5 and the loop visits locals 2, 3 and 4.
    void adjustlocalvars(int nvars) {
        FuncState* f = fs();
        f->nactvar += nvars;
        for (; nvars; nvars--) getlocvar(f, f->nactvar - nvars).startpc = f->pc();
    }
    void removevars(int tolevel) {
        FuncState* f = fs();
        while (f->nactvar > tolevel) getlocvar(f, --f->nactvar).endpc = f->pc();
    }
    // Returns the index of the captured variable in f, adding it on first use. Kind and info say
    // where the enclosing function holds it, a register or one of its own upvalues, so equal pairs
    // share one entry.
    int indexupvalue(FuncState* f, TString* name, expdesc* v) {
        for (int i = 0; i < f->nups; i++) {
            if (f->upvalues[i].k == v->k && f->upvalues[i].info == v->info) return i;
        }
        checklimit(ls_, f->nups + 1, kMaxUpvalues, "upvalues");
        f->upvalnames.push_back(name);
        f->upvalues[f->nups] = *v;
        return f->nups++;
    }
    // Searches from the newest local down, so an inner declaration hides an outer one of the same
    // name. Names are compared by pointer, which works because they are interned strings.
    static int searchvar(FuncState* f, TString* n) {
        for (int i = f->nactvar - 1; i >= 0; i--) {
            if (n == f->locvars[f->actvar[i]].varname) return i;
        }
        return -1;
    }
    // Marks the block that declares local `level', the first one outwards whose nactvar is not
    // above it. With blocks starting at 3 and 0, local 2 skips the inner and marks the outer.
    // Parameters and a body's outermost locals belong to no block, so nothing is marked for them.
    static void markupval(FuncState* f, int level) {
        BlockCnt* bl = f->bl;
        while (bl && bl->nactvar > level) bl = bl->previous;
        if (bl) bl->upval = true;
    }
    // Looks for the name from the current function outwards, then records a capture in each
    // function on the way back. If a local of A is used in C, nested in B, then B captures A's
    // register and C captures B's upvalue. `base' is true only for the function that uses the
    // name.
    void singlevaraux(FuncState* f, TString* n, expdesc* var, bool base) {
        if (f == nullptr) {
            initexp(var, VGLOBAL, kNoReg);
            return;
        }
        int v = searchvar(f, n);
        if (v >= 0) {
            // The index among the active locals serves as the register number.
            initexp(var, VLOCAL, v);
            if (!base) markupval(f, v);
            return;
        }
        singlevaraux(f->prev, n, var, false);
        if (var->k == VGLOBAL) {
            // The name becomes a constant only in the function that uses the global; the functions
            // searched on the way need no entry.
            if (base) var->info = stringK(f, n);
        } else {
            // The upvalue is recorded before k changes, while var still describes the place in the
            // enclosing function.
            var->info = indexupvalue(f, n, var);
            var->k = VUPVAL;
        }
    }
    void singlevar(expdesc* var) { singlevaraux(fs(), strcheckname(), var, true); }

    // Makes nexps expressions, the last still pending in e, fill exactly nvars registers where
    // values are missing. `local a, b, c = f()' asks the call for 3 results; `local a, b = 1'
    // loads one nil. Surplus registers are left for the caller to drop.
    void adjustassign(int nvars, int nexps, expdesc* e) {
        FuncState* f = fs();
        int extra = nvars - nexps;
        if (e->k == VCALL) {
            extra++;  // the call itself
            if (extra <= 0)
                extra = 0;
            else
                reserveregs(f, extra - 1);
            // funcargs already counted one register for the call's result, which is why only extra
            // - 1 were reserved above.
            setcallreturns(f, e, extra);
        } else {
            if (e->k != VVOID) exp2nextreg(f, e);
            if (extra > 0) {
                int reg = f->freereg;
                reserveregs(f, extra);
                codenil(f, reg, extra);
            }
        }
    }

    // ---- blocks and functions ----
    void enterblock(BlockCnt* bl, bool isbreakable) {
        // Emits no code, which forbody depends on; it only notes the level of locals to which
        // leaveblock returns.
        FuncState* f = fs();
        bl->breaklist = kNoJump;
        bl->continuelist = kNoJump;
        bl->isbreakable = isbreakable;
        bl->nactvar = f->nactvar;
        bl->upval = false;
        bl->previous = f->bl;
        f->bl = bl;
    }
    // The block is unlinked first, then its locals end, so that their ranges stop before the
    // CLOSE. After removevars, nactvar equals bl->nactvar, and freereg falls back to it, releasing
    // the registers of the block's locals.
    void leaveblock() {
        FuncState* f = fs();
        BlockCnt* bl = f->bl;
        f->bl = bl->previous;
        removevars(bl->nactvar);
        // Breaks land before the CLOSE: a capture parsed after the break still gets closed.
        patchtohere(f, bl->breaklist);
        if (bl->upval) codeABC(f, OP_CLOSE, bl->nactvar, 0, 0);
        f->freereg = f->nactvar;
    }

    // Makes f the current function. The caller owns f and must keep it alive until closefunc
    // unlinks it, and longer if pushclosure is to read its upvalues.
    void openfunc(FuncState* f) {
        lua_State* L = ls_->L;
        f->prev = ls_->fs;
        f->ls = ls_;
        ls_->fs = f;
        f->lasttarget = 0;
        f->jpc = kNoJump;
        f->freereg = 0;
        f->nactvar = 0;
        f->bl = nullptr;
        f->linedefined = 0;
        f->numparams = 0;
        f->is_vararg = 0;
        f->maxstacksize = 2;  // registers 0 and 1 are always valid
        f->nups = 0;
        f->h = newtable(L, 0, 0);
    }

    // Ends the current function, copies its growing lists into arrays of exact size and makes the
    // enclosing function current again. The final return is emitted even after an explicit one, so
    // no path runs off the end of the code.
    Proto* closefunc() {
        lua_State* L = ls_->L;
        FuncState* f = fs();
        codeABC(f, OP_RETURN, 0, 1, 0);  // final return
        removevars(0);
        Proto* p = newproto(L);
        p->source = ls_->source;
        p->linedefined = f->linedefined;
        p->numparams = static_cast<uint8_t>(f->numparams);
        p->is_vararg = static_cast<uint8_t>(f->is_vararg);
        p->maxstacksize = static_cast<uint8_t>(f->maxstacksize);
        p->nups = static_cast<uint8_t>(f->nups);
        auto copy = [&](auto& vec, auto*& out, int& size) {
            using T = std::remove_reference_t<decltype(vec[0])>;
            out = newvector<T>(L, vec.size());
            size = static_cast<int>(vec.size());
            for (size_t i = 0; i < vec.size(); i++) out[i] = vec[i];
        };
        copy(f->code, p->code, p->sizecode);
        copy(f->lineinfo, p->lineinfo, p->sizelineinfo);
        copy(f->k, p->k, p->sizek);
        copy(f->p, p->p, p->sizep);
        copy(f->locvars, p->locvars, p->sizelocvars);
        copy(f->upvalnames, p->upvalues, p->sizeupvalues);
        // Comes after the copies because it reads the Proto's code and constants, and after all
        // patching, since the parser and jump lists work on the plain opcodes.
        specialize(p);
        ls_->fs = f->prev;
        return p;
    }

    // Must run after closefunc, so that fs() is the enclosing function, which receives both the
    // Proto and the code. The target register of CLOSURE stays open until the expression is used.
    void pushclosure(FuncState* func, Proto* p, expdesc* v) {
        FuncState* f = fs();
        f->p.push_back(p);
        if (f->p.size() > static_cast<size_t>(kMaxArgBx)) overflowerror(ls_, "constant table overflow");
        initexp(v, VRELOCABLE, codeABx(f, OP_CLOSURE, 0, static_cast<int>(f->p.size()) - 1));
        // One instruction per upvalue follows CLOSURE, in upvalue order, and tells where to
        // capture it: MOVE names a register of the enclosing function, GETUPVAL one of its
        // upvalues.
        for (int i = 0; i < func->nups; i++) {
            OpCode o = func->upvalues[i].k == VLOCAL ? OP_MOVE : OP_GETUPVAL;
            codeABC(f, o, 0, func->upvalues[i].info, 0);
        }
    }

    // ---- rules ----
    static bool blockfollow(int token) {
        switch (token) {
            case TK_ELSE:
            case TK_ELSEIF:
            case TK_END:
            case TK_UNTIL:
            case TK_EOS: return true;
            default: return false;
        }
    }

    // chunk ::= {stat [`;']}
    void chunk() {
        bool islast = false;
        enterlevel();
        // After return, break or continue the loop stops whatever comes next; the caller's check
        // for its closing token then rejects any further statement.
        while (!islast && !blockfollow(ls_->t.token)) {
            islast = statement();
            testnext(';');
            fs()->freereg = fs()->nactvar;  // free registers
        }
        leavelevel();
    }

    // fieldsel ::= (`.' | `:') Name
    void field(expdesc* v) {
        FuncState* f = fs();
        expdesc key;
        // The table goes to a register before the key is read, because an indexed expression
        // refers to it by register.
        exp2anyreg(f, v);
        next();  // skip the dot or colon
        checkname(&key);
        indexed(f, v, &key);
    }

    // index ::= `[' exp `]'
    void yindex(expdesc* v) {
        next();  // skip '['
        expr(v);
        exp2val(fs(), v);
        checknext(']');
    }

    // recfield ::= (Name | `[' exp `]') `=' exp
    void recfield(ConsControl* cc) {
        FuncState* f = fs();
        // Remembered so that the temporaries for key and value can be released at the end; list
        // items waiting in lower registers stay untouched.
        int reg = f->freereg;
        expdesc key, val;
        if (ls_->t.token == TK_NAME) {
            checklimit(ls_, cc->nh, 0x7FFFFFF0, "items in a constructor");
            // Only named keys count towards the size of the hash part; `[exp]' keys do not.
            cc->nh++;
            checkname(&key);
        } else {
            yindex(&key);
        }
        checknext('=');
        int rkkey = exp2RK(f, &key);
        expr(&val);
        codeABC(f, OP_SETTABLE, cc->t->info, rkkey, exp2RK(f, &val));
        f->freereg = reg;
    }

    // Called before the next field is parsed, it puts the pending item in the next register, which
    // cuts a call to one result. It also keeps waiting items adjacent when a record field comes
    // between them.
    void closelistfield(ConsControl* cc) {
        FuncState* f = fs();
        if (cc->v.k == VVOID) return;
        exp2nextreg(f, &cc->v);
        cc->v.k = VVOID;
        if (cc->tostore == kFieldsPerFlush) {
            // The operand is the zero-based position of the batch's last item. A list of 70 items
            // is stored with 31, 63 and finally, from lastlistfield, 69.
            codeABx(f, OP_SETLIST, cc->t->info, cc->na - 1);
            cc->tostore = 0;
            f->freereg = cc->t->info + 1;
        }
    }

    // Stores what is left after the closing brace. In `{1, 2, f()}' the call keeps all its results
    // and SETLISTO is used with operand 2. A void v means that the last list item is already in
    // its register.
    void lastlistfield(ConsControl* cc) {
        FuncState* f = fs();
        if (cc->tostore == 0) return;
        if (cc->v.k == VCALL) {
            setcallreturns(f, &cc->v, LUA_MULTRET);
            codeABx(f, OP_SETLISTO, cc->t->info, cc->na - 1);
        } else {
            if (cc->v.k != VVOID) exp2nextreg(f, &cc->v);
            codeABx(f, OP_SETLIST, cc->t->info, cc->na - 1);
        }
        f->freereg = cc->t->info + 1;
    }

    // listfield ::= exp
    void listfield(ConsControl* cc) {
        // The item is only parsed here; closelistfield or lastlistfield moves it to a register
        // later.
        expr(&cc->v);
        checklimit(ls_, cc->na, kMaxArgBx, "items in a constructor");
        cc->na++;
        cc->tostore++;
    }

    // tableconstructor ::= `{' [`&' Number [`&' Number]] [fieldlist] `}'
    void constructor(expdesc* t) {
        FuncState* f = fs();
        int line = ls_->linenumber;
        // The sizes are known only at the closing brace, so they are zero for now and patched in
        // through pc.
        int pc = codeABC(f, OP_NEWTABLE, 0, 0, 0);
        ConsControl cc;
        cc.na = cc.nh = cc.tostore = 0;
        cc.t = t;
        initexp(t, VRELOCABLE, pc);
        initexp(&cc.v, VVOID, 0);
        // Fixes the table in a register at once: list items are stacked directly above it, and the
        // field code addresses it through t->info.
        exp2nextreg(f, t);
        checknext('{');
        // Size hints: {&h &a ...} asks for room for h record fields and a list items.
        int hinthash = 0, hintarray = 0;
        if (testnext('&')) {
            hinthash = sizehint();
            if (testnext('&')) hintarray = sizehint();
        }
        do {
            testnext(';');
            // Checked at the start of each round, which allows an empty constructor and a
            // separator after the last field.
            if (ls_->t.token == '}') break;
            closelistfield(&cc);
            switch (ls_->t.token) {
                case TK_NAME:
                    // A name may start a record field, `x = 1', or an expression, `x + 1'; one
                    // more token decides.
                    lookaheadtoken(ls_);
                    if (ls_->lookahead.token != '=') {
                        listfield(&cc);
                    } else {
                        recfield(&cc);
                    }
                    break;
                case '[': recfield(&cc); break;
                default: listfield(&cc); break;
            }
        } while (testnext(',') || testnext(';'));
        checkmatch('}', '{', line);
        lastlistfield(&cc);
        if (cc.nh < hinthash) cc.nh = hinthash;
        if (cc.na < hintarray) cc.na = hintarray;
        // The size is rounded up to three bits and an exponent: 70 items become 5 * 2^4 = 80,
        // encoded as 4 * 8 + 5 = 37.
        SETARG_B(&f->code[pc], int2fb(static_cast<unsigned>(cc.na)));
        // Zero is kept for no record fields, so the logarithm is shifted by one: 1 field gives 1,
        // and 5 fields give 3 + 1 = 4.
        SETARG_C(&f->code[pc], cc.nh == 0 ? 0 : ceillog2(static_cast<unsigned>(cc.nh)) + 1);
    }

    // sizehint ::= Number
    int sizehint() {
        if (ls_->t.token != TK_NUMBER)
            syntaxerror(ls_, pushfstring(ls_->L, "size expected following & (line %d)", ls_->linenumber));
        double n = ls_->t.seminfo.r;
        next();
        // Hints beyond what a table can hold are clamped; the virtual machine clamps them again.
        if (!(n > 0)) return 0;
        // Compared as a double before the cast, since converting a number too large for int would
        // be undefined.
        return n > (1 << 26) ? (1 << 26) : static_cast<int>(n);
    }

    // parlist1 ::= Name {`,' Name} [`,' `...'] | `...'
    void parlist() {
        // Expects no registers in use yet. For a method with parameter a and dots, numparams is 2
        // with self, while arg brings the active locals and reserved registers to 3.
        FuncState* f = fs();
        int nparams = 0;
        bool dots = false;
        if (ls_->t.token != ')') {
            do {
                switch (ls_->t.token) {
                    case TK_DOTS:
                        dots = true;
                        next();
                        break;
                    case TK_NAME: newlocalvar(strcheckname(), nparams++); break;
                    default: syntaxerror(ls_, "<name> or `...' expected");
                }
            } while (!dots && testnext(','));
        }
        adjustlocalvars(nparams);
        checklimit(ls_, f->nactvar, kMaxParams, "parameters");
        f->numparams = f->nactvar;
        f->is_vararg = dots;
        if (dots) {
            // Declared after numparams is set, so arg is a local but not counted as a parameter.
            newlocalvarstr("arg", 0);
            adjustlocalvars(1);
        }
        reserveregs(f, f->nactvar);
    }

    // funcbody ::= `(' [parlist1] `)' block end
    void body(expdesc* e, bool needself, int line) {
        // Compiles a nested function. newfs outlives closefunc because pushclosure still reads its
        // upvalue list. `line' is where the definition starts, and is also used when `end' is
        // missing.
        FuncState newfs(ls_->L);
        openfunc(&newfs);
        newfs.linedefined = line;
        checknext('(');
        if (needself) {
            // self comes first and takes register 0; parlist reserves that register together with
            // the others.
            newlocalvarstr("self", 0);
            adjustlocalvars(1);
        }
        parlist();
        checknext(')');
        chunk();
        checkmatch(TK_END, TK_FUNCTION, line);
        Proto* p = closefunc();
        pushclosure(&newfs, p, e);
    }

    // explist1 ::= {exp `,'} exp
    int explist1(expdesc* v) {
        // Places all but the last value in consecutive registers and leaves the last in v, so that
        // the caller can decide how many results a final call gives. Returns the number of
        // expressions.
        int n = 1;
        expr(v);
        while (testnext(',')) {
            exp2nextreg(fs(), v);
            expr(v);
            n++;
        }
        return n;
    }

    // args ::= `(' [explist1] `)' | tableconstructor | Literal
    void funcargs(expdesc* f) {
        // Expects the function in register f->info with nothing but its arguments above it; the
        // callers arrange this with exp2nextreg or codeself.
        FuncState* func = fs();
        expdesc args;
        int line = ls_->linenumber;
        switch (ls_->t.token) {
            case '(':
                // With a line break in between, `f' followed by `(g)()' could be a call of f or a
                // new statement, so it is refused.
                if (line != ls_->lastline) syntaxerror(ls_, "ambiguous syntax (function call x new statement)");
                next();
                if (ls_->t.token == ')') {
                    args.k = VVOID;
                } else {
                    explist1(&args);
                    setcallreturns(func, &args, LUA_MULTRET);
                }
                checkmatch(')', '(', line);
                break;
            case '{': constructor(&args); break;
            case TK_STRING:
                codestring(&args, ls_->t.seminfo.ts);
                next();
                break;
            default: syntaxerror(ls_, "function arguments expected");
        }
        int base = f->info;
        int nparams;
        if (args.k == VCALL) {
            nparams = LUA_MULTRET;
        } else {
            if (args.k != VVOID) exp2nextreg(func, &args);
            // Everything above the function register is an argument: base 3 and freereg 6 give 2.
            nparams = func->freereg - (base + 1);
        }
        // Both counts are stored plus one. B is 0 when the last argument is an open call, and C =
        // 2 asks for one result, which setcallreturns or exprstat may change.
        initexp(f, VCALL, codeABC(func, OP_CALL, base, nparams + 1, 2));
        fixline(func, line);
        func->freereg = base + 1;  // the call leaves one result unless told otherwise
    }

    // prefixexp ::= Name | `(' exp `)'
    void prefixexp(expdesc* v) {
        switch (ls_->t.token) {
            case '(': {
                int line = ls_->linenumber;
                next();
                expr(v);
                checkmatch(')', '(', line);
                // Parentheses turn a call into a plain value, so `(f())' gives one result even at
                // the end of a list.
                dischargevars(fs(), v);
                return;
            }
            case TK_NAME: singlevar(v); return;
            default: syntaxerror(ls_, "unexpected symbol");
        }
    }

    // primaryexp ::= prefixexp {`.' Name | `[' exp `]' | `:' Name args | args}
    void primaryexp(expdesc* v) {
        FuncState* f = fs();
        prefixexp(v);
        for (;;) {
            switch (ls_->t.token) {
                case '.': field(v); break;
                case '[': {
                    expdesc key;
                    // The table must be in a register before the key expression emits code of its
                    // own.
                    exp2anyreg(f, v);
                    yindex(&key);
                    indexed(f, v, &key);
                    break;
                }
                case ':': {
                    expdesc key;
                    next();
                    checkname(&key);
                    codeself(f, v, &key);
                    funcargs(v);
                    break;
                }
                case '(':
                case TK_STRING:
                case '{':
                    // The function takes the next free register, because the arguments must follow
                    // it directly.
                    exp2nextreg(f, v);
                    funcargs(v);
                    break;
                default: return;
            }
        }
    }

    // simpleexp ::= nil | false | true | Number | Literal | WideLiteral | tableconstructor | function | primaryexp
    void simpleexp(expdesc* v) {
        switch (ls_->t.token) {
            case TK_NUMBER:
                initexp(v, VK, numberK(fs(), ls_->t.seminfo.r));
                next();
                break;
            case TK_STRING:
                codestring(v, ls_->t.seminfo.ts);
                next();
                break;
            case TK_WSTRING:
                initexp(v, VK, wstringK(fs(), ls_->t.seminfo.ts));
                next();
                break;
            case TK_NIL:
                initexp(v, VNIL, 0);
                next();
                break;
            case TK_TRUE:
                initexp(v, VTRUE, 0);
                next();
                break;
            case TK_FALSE:
                initexp(v, VFALSE, 0);
                next();
                break;
            case '{': constructor(v); break;
            case TK_FUNCTION:
                next();
                body(v, false, ls_->linenumber);
                break;
            default: primaryexp(v); break;
        }
    }

    static UnOpr getunopr(int op) {
        if (op == TK_NOT) return OPR_NOT;
        if (op == '-') return OPR_MINUS;
        return OPR_NOUNOPR;
    }

    static BinOpr getbinopr(int op) {
        switch (op) {
            case '+': return OPR_ADD;
            case '-': return OPR_SUB;
            case '*': return OPR_MULT;
            case '/': return OPR_DIV;
            case '&': return OPR_BAND;
            case '|': return OPR_BOR;
            case TK_SHL: return OPR_SHL;
            case TK_SHR: return OPR_SHR;
            case '^': return OPR_POW;
            case TK_CONCAT: return OPR_CONCAT;
            case TK_NE: return OPR_NE;
            case TK_EQ: return OPR_EQ;
            case '<': return OPR_LT;
            case TK_LE: return OPR_LE;
            case '>': return OPR_GT;
            case TK_GE: return OPR_GE;
            case TK_AND: return OPR_AND;
            case TK_OR: return OPR_OR;
            default: return OPR_NOBINOPR;
        }
    }

    // subexpr ::= (unop subexpr | simpleexp) {binop subexpr}, for binops binding tighter than limit
    BinOpr subexpr(expdesc* v, int limit) {
        // Left and right priorities; power and concatenation are right associative. The bitwise
        // operators bind as tight as the unary ones, looser only than power.
        static const struct {
            uint8_t left, right;
        } priority[] = {{6, 6}, {6, 6}, {7, 7}, {7, 7}, {8, 8}, {8, 8}, {8, 8}, {8, 8}, {10, 9},
                        {5, 4}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {2, 2}, {1, 1}};
        // Looser than power and tighter than multiplication: `-a ^ b' is -(a ^ b), while `-a * b'
        // is (-a) * b. Operators of equal strength, such as `&', apply to the negated value.
        constexpr int kUnaryPriority = 8;
        enterlevel();
        UnOpr uop = getunopr(ls_->t.token);
        if (uop != OPR_NOUNOPR) {
            next();
            subexpr(v, kUnaryPriority);
            prefix(fs(), uop, v);
        } else {
            simpleexp(v);
        }
        BinOpr op = getbinopr(ls_->t.token);
        // The right priority becomes the limit for the right operand. In `a - b - c' 6 > 6 fails,
        // so the first subtraction is completed first; in `a ^ b ^ c' 10 > 9 holds, so the right
        // pair is grouped.
        while (op != OPR_NOBINOPR && priority[op].left > limit) {
            expdesc v2;
            next();
            // Prepares the left operand before any code of the right operand is emitted.
            infix(fs(), op, v);
            BinOpr nextop = subexpr(&v2, priority[op].right);
            posfix(fs(), op, v, &v2);
            op = nextop;
        }
        leavelevel();
        // The operator that was too loose for this level has been read but not consumed; the
        // caller goes on with it.
        return op;
    }

    // exp ::= subexpr
    void expr(expdesc* v) { subexpr(v, -1); }

    // ---- statements ----
    // block ::= chunk
    void block() {
        BlockCnt bl;
        enterblock(&bl, false);
        chunk();
        leaveblock();
    }

    // In a multiple assignment a local used as a table or key later in the list is copied
    // first, so assigning it does not change what the other targets refer to.
    void checkconflict(LHSAssign* lh, expdesc* v) {
        FuncState* f = fs();
        // The register that the copy will take. All conflicting targets share it, so one MOVE is
        // enough. In `a[i], i = 1, 2' the store to i runs first, and a[i] then uses the old i from
        // the copy.
        int extra = f->freereg;
        bool conflict = false;
        for (; lh; lh = lh->prev) {
            if (lh->v.k == VINDEXED) {
                if (lh->v.info == v->info) {
                    conflict = true;
                    lh->v.info = extra;
                }
                if (lh->v.aux == v->info) {
                    conflict = true;
                    lh->v.aux = extra;
                }
            }
        }
        if (conflict) {
            codeABC(f, OP_MOVE, f->freereg, v->info, 0);
            reserveregs(f, 1);
        }
    }

    // assignment ::= `,' primaryexp assignment | `=' explist1
    void assignment(LHSAssign* lh, int nvars) {
        expdesc e;
        // Relies on the assignable kinds being adjacent in the enumeration, from VLOCAL to
        // VINDEXED; calls and constants fall outside.
        checkcondition(VLOCAL <= lh->v.k && lh->v.k <= VINDEXED, "syntax error");
        if (testnext(',')) {
            // Each further target lives in its own frame of this recursion, and the innermost
            // frame parses the values. Stores therefore happen from the last target back to the
            // first as the calls return.
            LHSAssign nv;
            nv.prev = lh;
            primaryexp(&nv.v);
            if (nv.v.k == VLOCAL) checkconflict(lh, &nv.v);
            // Far more targets than registers can never be assigned (the values overflow the
            // registers once they are read); stopping here bounds the recursion.
            if (nvars >= kMaxAssignTargets) syntaxerror(ls_, "function or expression too complex");
            assignment(&nv, nvars + 1);
        } else {
            checknext('=');
            int nexps = explist1(&e);
            if (nexps != nvars) {
                adjustassign(nvars, nexps, &e);
                // Drops surplus values, so that the last register in use belongs to the last
                // target.
                if (nexps > nvars) fs()->freereg -= nexps - nvars;
            } else {
                // With matching counts the last value goes straight to the last target without a
                // register of its own; a call is cut to one result.
                setcallreturns(fs(), &e, 1);
                storevar(fs(), &lh->v, &e);
                return;
            }
        }
        // The value for this target is on top of the registers. In `a, b = 1, 2' b takes 2
        // directly, then a finds 1 here.
        initexp(&e, VNONRELOC, fs()->freereg - 1);
        storevar(fs(), &lh->v, &e);
    }

    // cond ::= exp
    int cond() {
        // Emits a test that falls through when the condition holds, and returns the list of jumps
        // taken when it does not. The caller must patch that list.
        expdesc v;
        expr(&v);
        if (v.k == VNIL) v.k = VFALSE;  // `falses' are all equal here
        goiftrue(fs(), &v);
        patchtohere(fs(), v.t);
        return v.f;
    }

    // whilestat ::= while cond do block end
    void whilestat(int line) {
        FuncState* f = fs();
        BlockCnt bl;
        next();
        // Marked before the condition, so that it is evaluated again on each round.
        int whileinit = getlabel(f);
        int condexit = cond();
        enterblock(&bl, true);
        checknext(TK_DO);
        block();
        patchlist(f, jump(f), whileinit);
        patchlist(f, bl.continuelist, whileinit);  // the condition comes first: go back to it
        checkmatch(TK_END, TK_WHILE, line);
        leaveblock();
        // The failed condition jumps past everything leaveblock emits, while breaks are patched
        // inside it.
        patchtohere(f, condexit);
    }

    // repeatstat ::= repeat block until cond
    void repeatstat(int line) {
        FuncState* f = fs();
        BlockCnt bl;
        int repeatinit = getlabel(f);
        enterblock(&bl, true);
        next();
        // The body's block is closed before the condition is parsed, so locals of the body are not
        // visible after `until'.
        block();
        // A continue goes forward to the condition, not back to the start of the body.
        patchtohere(f, bl.continuelist);
        checkmatch(TK_UNTIL, TK_REPEAT, line);
        int flist = cond();
        patchlist(f, flist, repeatinit);
        leaveblock();
    }

    // exp1 ::= exp
    void exp1() {
        expdesc e;
        expr(&e);
        exp2nextreg(fs(), &e);
    }

    // forbody ::= do block
    void forbody(int base, int line, int nvars, bool isnum) {
        FuncState* f = fs();
        BlockCnt bl;
        // Activated before the loop's own block is entered, so the loop variables belong to the
        // scope opened by forstat and keep their registers from round to round.
        adjustlocalvars(nvars);
        checknext(TK_DO);
        enterblock(&bl, true);
        // The instruction just before this label must be the forward jump emitted by fornum or
        // forlist. It is patched below as prep - 1, so nothing in between may emit code.
        int prep = getlabel(f);
        block();
        patchtohere(f, prep - 1);
        patchtohere(f, bl.continuelist);
        // FORLOOP carries the jump back itself, while TFORLOOP is a test followed by a separate
        // jump. Its C counts the variables after the first: for `k, v', nvars is 4 and C is 1.
        int endfor = isnum ? codeAsBx(f, OP_FORLOOP, base, kNoJump) : codeABC(f, OP_TFORLOOP, base, 0, nvars - 3);
        fixline(f, line);
        patchlist(f, isnum ? endfor : jump(f), prep);
        leaveblock();
    }

    // fornum ::= Name `=' exp1 `,' exp1 [`,' exp1] forbody
    void fornum(TString* varname, int line) {
        FuncState* f = fs();
        int base = f->freereg;
        // The three locals take base, base + 1 and base + 2, but stay invisible until forbody, so
        // in `for i = i, 10' the start value is the outer i.
        newlocalvar(varname, 0);
        newlocalvarstr("(for limit)", 1);
        newlocalvarstr("(for step)", 2);
        checknext('=');
        exp1();
        checknext(',');
        exp1();
        if (testnext(',')) {
            exp1();
        } else {
            codeABx(f, OP_LOADK, f->freereg, numberK(f, 1));
            reserveregs(f, 1);
        }
        // The loop is entered at FORLOOP, which adds the step before it tests, so one step is
        // taken off first: a start of 1 with step 1 is stored as 0 and becomes 1 again.
        codeABC(f, OP_SUB, f->freereg - 3, f->freereg - 3, f->freereg - 1);
        jump(f);
        forbody(base, line, 3, true);
    }

    // forlist ::= Name {`,' Name} in explist1 forbody
    void forlist(TString* indexname) {
        FuncState* f = fs();
        expdesc e;
        int nvars = 0;
        int base = f->freereg;
        // Generator, state and first variable must occupy three consecutive registers from base;
        // further variables follow them.
        newlocalvarstr("(for generator)", nvars++);
        newlocalvarstr("(for state)", nvars++);
        newlocalvar(indexname, nvars++);
        while (testnext(',')) newlocalvar(strcheckname(), nvars++);
        checknext(TK_IN);
        int line = ls_->linenumber;
        // The list is fitted to all variables, hidden ones included. `for k in next, t' has three
        // slots and two values, so k starts as nil.
        adjustassign(nvars, explist1(&e), &e);
        checkstackregs(f, 3);  // room to call the generator
        codeAsBx(f, OP_TFORPREP, base, kNoJump);
        forbody(base, line, nvars, false);
    }

    // forstat ::= for (fornum | forlist) end
    void forstat(int line) {
        BlockCnt bl;
        // Not breakable, so a break or continue passes over this scope and finds the loop block
        // that forbody opens.
        enterblock(&bl, false);  // scope of the loop variables
        next();
        TString* varname = strcheckname();
        switch (ls_->t.token) {
            case '=': fornum(varname, line); break;
            case ',':
            case TK_IN: forlist(varname); break;
            default: syntaxerror(ls_, "`=' or `in' expected");
        }
        checkmatch(TK_END, TK_FOR, line);
        leaveblock();
    }

    // test_then_block ::= (if | elseif) cond then block
    int testthenblock() {
        next();  // skip IF or ELSEIF
        int flist = cond();
        checknext(TK_THEN);
        block();
        return flist;
    }

    // ifstat ::= test_then_block {test_then_block} [else block] end
    void ifstat(int line) {
        FuncState* f = fs();
        int escapelist = kNoJump;
        int flist = testthenblock();
        while (ls_->t.token == TK_ELSEIF) {
            // The jump is emitted before the false list is patched: a finished branch leaves
            // through it, while a failed condition lands just behind it, at the next test.
            concatjumps(f, &escapelist, jump(f));
            patchtohere(f, flist);
            flist = testthenblock();
        }
        if (ls_->t.token == TK_ELSE) {
            concatjumps(f, &escapelist, jump(f));
            patchtohere(f, flist);
            next();
            block();
        } else {
            // Without an else, a failed last condition simply goes to the end with the finished
            // branches.
            concatjumps(f, &escapelist, flist);
        }
        patchtohere(f, escapelist);
        checkmatch(TK_END, TK_IF, line);
    }

    // localfunc ::= local function Name funcbody
    void localfunc() {
        expdesc v, b;
        FuncState* f = fs();
        newlocalvar(strcheckname(), 0);
        initexp(&v, VLOCAL, f->freereg);
        reserveregs(f, 1);
        // Activated before the body is parsed, so the function can refer to itself by this name.
        adjustlocalvars(1);
        body(&b, false, ls_->linenumber);
        storevar(f, &v, &b);
    }

    // localstat ::= local Name {`,' Name} [`=' explist1]
    void localstat() {
        int nvars = 0;
        int nexps;
        expdesc e;
        do {
            newlocalvar(strcheckname(), nvars++);
        } while (testnext(','));
        if (testnext('=')) {
            nexps = explist1(&e);
        } else {
            // A void expression makes adjustassign fill all the variables with nil.
            e.k = VVOID;
            nexps = 0;
        }
        adjustassign(nvars, nexps, &e);
        // Activated only after the values are parsed: in `local x = x' the right side is the outer
        // x.
        adjustlocalvars(nvars);
    }

    // funcname ::= Name {`.' Name} [`:' Name]
    bool funcname(expdesc* v) {
        bool needself = false;
        singlevar(v);
        while (ls_->t.token == '.') field(v);
        // Tested once after the loop, so a colon can only introduce the last name; it makes body
        // declare self.
        if (ls_->t.token == ':') {
            needself = true;
            field(v);
        }
        return needself;
    }

    // funcstat ::= function funcname funcbody
    void funcstat(int line) {
        expdesc v, b;
        next();
        bool needself = funcname(&v);
        body(&b, needself, line);
        storevar(fs(), &v, &b);
        // The store is attributed to the line where the statement starts, not to the line of its
        // `end'.
        fixline(fs(), line);
    }

    // exprstat ::= functioncall | primaryexp assignment
    void exprstat() {
        FuncState* f = fs();
        LHSAssign v;
        primaryexp(&v.v);
        if (v.v.k == VCALL) {
            SETARG_C(&getcode(f, &v.v), 1);  // a call statement keeps no results
            return;
        }
        v.prev = nullptr;
        // Anything but a call must be the first target of an assignment, so an expression such as
        // `a.b' alone fails there at the missing `='.
        assignment(&v, 1);
    }

    // retstat ::= return [explist1]
    void retstat() {
        FuncState* f = fs();
        expdesc e;
        int first, nret;
        next();
        if (blockfollow(ls_->t.token) || ls_->t.token == ';') {
            first = nret = 0;
        } else {
            nret = explist1(&e);
            if (e.k == VCALL) {
                setcallreturns(f, &e, LUA_MULTRET);
                if (nret == 1) {
                    Instruction& i = getcode(f, &e);
                    // Only the opcode changes; registers and argument count stay. Clearing the low
                    // bits relies on the opcode being at bit 0. RETURN still follows, and `return
                    // x, f()' stays an ordinary call.
                    i = (i & ~static_cast<Instruction>((1 << kSizeOp) - 1)) | OP_TAILCALL;
                }
                // chunk releases all temporaries between statements, so the listed values start
                // right above the active locals.
                first = f->nactvar;
                nret = LUA_MULTRET;
            } else if (nret == 1) {
                // A single value is returned from whatever register it is in, so returning a local
                // needs no copy.
                first = exp2anyreg(f, &e);
            } else {
                exp2nextreg(f, &e);
                first = f->nactvar;
            }
        }
        // The count is stored plus one: 1 means no values, and 0 means all up to the top, as left
        // by an open call.
        codeABC(f, OP_RETURN, first, nret + 1, 0);
    }

    // `break N' and `continue N' leave N enclosing loops; the count is a literal 1 to 100.
    BlockCnt* looptarget(const char* noloop) {
        int count = 1;
        next();
        if (ls_->t.token == TK_NUMBER) {
            double n = ls_->t.seminfo.r;
            if (std::trunc(n) != n) syntaxerror(ls_, "loop block number must be integer");
            if (n < 1 || n > 100) syntaxerror(ls_, "loop block number out of range");
            count = static_cast<int>(n);
            next();
        }
        FuncState* f = fs();
        // The chain holds blocks of the current function only, so a break inside a nested function
        // cannot reach a loop around it.
        BlockCnt* bl = f->bl;
        bool upval = false;
        for (;;) {
            while (bl && !bl->isbreakable) {
                upval |= bl->upval;
                bl = bl->previous;
            }
            if (!bl) syntaxerror(ls_, noloop);
            if (--count == 0) break;
            // The loop passed over is left as well, so its captures count too. With `break 2' the
            // inner loop brings count to 1, and the search goes on to the next breakable block.
            upval |= bl->upval;
            bl = bl->previous;
        }
        // Captured locals of every block left behind are closed at the target's level.
        if (upval) codeABC(f, OP_CLOSE, bl->nactvar, 0, 0);
        return bl;
    }

    // breakstat ::= break [Number]
    void breakstat() {
        BlockCnt* bl = looptarget("no loop to break");
        // The target is not known yet; leaveblock of that loop patches the whole list.
        concatjumps(fs(), &bl->breaklist, jump(fs()));
    }

    // continuestat ::= continue [Number]
    void continuestat() {
        BlockCnt* bl = looptarget("no loop to continue");
        // The loop statement patches this list itself before it calls leaveblock, because each
        // kind of loop continues at a different place.
        concatjumps(fs(), &bl->continuelist, jump(fs()));
    }

    // stat ::= ifstat | whilestat | do block end | forstat | repeatstat | funcstat | localstat | retstat | exprstat
    //        | breakstat | continuestat
    bool statement() {
        // Kept from the first token, so that a missing `end' can be reported with the line where
        // the statement began. The result tells chunk whether this must be the last statement.
        int line = ls_->linenumber;
        switch (ls_->t.token) {
            case TK_IF: ifstat(line); return false;
            case TK_WHILE: whilestat(line); return false;
            case TK_DO:
                next();
                block();
                checkmatch(TK_END, TK_DO, line);
                return false;
            case TK_FOR: forstat(line); return false;
            case TK_REPEAT: repeatstat(line); return false;
            case TK_FUNCTION: funcstat(line); return false;
            case TK_LOCAL:
                next();
                if (testnext(TK_FUNCTION)) {
                    localfunc();
                } else {
                    localstat();
                }
                return false;
            case TK_RETURN: retstat(); return true;
            case TK_BREAK: breakstat(); return true;
            case TK_CONTINUE: continuestat(); return true;
            default: exprstat(); return false;
        }
    }
};

// mainfunc ::= chunk <eof>
Proto* Parser::mainfunc() {
    // This local hides the method fs(); openfunc makes it the outermost function, with no
    // enclosing one.
    FuncState fs(ls_->L);
    openfunc(&fs);
    fs.is_vararg = 1;  // the main chunk takes any arguments
    next();
    chunk();
    // chunk also stops at block-closing tokens, so a stray `end' or `else' is caught here.
    checkcondition(ls_->t.token == TK_EOS, "<eof> expected");
    return closefunc();
}

}  // namespace

Proto* parse(lua_State* L, ZIO* z, const char* chunkname) {
    // Declared first and therefore destroyed last, so it covers the whole parse, including the
    // release of the lexer state.
    GCBlock block(L);
    LexState lexstate(L);
    TString* source = newstr(L, chunkname);
    setinput(L, &lexstate, z, source);
    Parser parser(&lexstate);
    return parser.mainfunc();
}

}  // namespace luai
