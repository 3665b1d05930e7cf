// The lexer. Token codes and their printed forms are defined by the one list below;
// single-character tokens are their own character codes.
#ifndef TESSAVALE_SCRIPT_LUA_LEXER_H
#define TESSAVALE_SCRIPT_LUA_LEXER_H

#include <string>

#include "script/lua/memory.h"
#include "script/lua/state.h"
#include "script/lua/zio.h"

namespace luai {

constexpr int kFirstReserved = 257;

// X(enum name, printed form); the reserved words come first, in this order.
#define LUAI_TOKENS(X)                                                                                              \
    X(AND, "and")                                                                                                   \
    X(BREAK, "break") X(CONTINUE, "continue") X(DO, "do") X(ELSE, "else") X(ELSEIF, "elseif") X(END, "end")         \
        X(FALSE, "false") X(FOR, "for") X(FUNCTION, "function") X(IF, "if") X(IN, "in") X(LOCAL, "local")           \
            X(NIL, "nil") X(NOT, "not") X(OR, "or") X(REPEAT, "repeat") X(RETURN, "return") X(THEN, "then")         \
                X(TRUE, "true") X(UNTIL, "until") X(WHILE, "while") X(NAME, "*name") X(CONCAT, "..") X(DOTS, "...") \
                    X(EQ, "==") X(GE, ">=") X(LE, "<=") X(NE, "~=") X(NUMBER, "*number") X(STRING, "*string")       \
                        X(WSTRING, "*wstring") X(SHL, "<<") X(SHR, ">>") X(EOS, "<eof>")

enum Token {
    kTokenBefore = kFirstReserved - 1,
#define LUAI_TOKENUM(name, text) TK_##name,
    LUAI_TOKENS(LUAI_TOKENUM)
#undef LUAI_TOKENUM
        kTokenEnd
};
constexpr int kNumReserved = TK_WHILE - kFirstReserved + 1;

struct SemInfo {
    double r;
    TString* ts;
};

static_assert(TK_CONTINUE == 259 && TK_WHILE == 278 && TK_NAME == 279 && TK_WSTRING == 288 && TK_EOS == 291,
              "the token codes are fixed: messages and tools name them by number");

struct TokenValue {
    int token;
    SemInfo seminfo;
};

struct FuncState;

struct LexState {
    explicit LexState(lua_State* state)
        : L(state), buff(CountedAllocator<char>(state)), wbuff(CountedAllocator<char16_t>(state)) {}
    int current;  // current character
    int linenumber;
    int lastline;  // line of the last token consumed
    TokenValue t;  // current token
    TokenValue lookahead;
    FuncState* fs;
    lua_State* L;
    ZIO* z;
    CountedString buff;
    CountedVector<char16_t> wbuff;  // units of the wide literal being read
    TString* source;
    int nestlevel;  // nested syntactic constructs (protects the C stack)
};

void initlexer(lua_State* L);  // marks the reserved words in the string table
// Starts reading; a leading UTF-16 little-endian byte-order mark switches the stream to
// 16-bit characters.
void setinput(lua_State* L, LexState* ls, ZIO* z, TString* source);
int lex(LexState* ls, SemInfo* seminfo);
void nexttoken(LexState* ls);
void lookaheadtoken(LexState* ls);
[[noreturn]] void syntaxerror(LexState* ls, const char* msg);
[[noreturn]] void lexerror(LexState* ls, const char* msg, int token);
// A table of the function being compiled outgrew what instructions can address: the message
// stands alone, without a position.
[[noreturn]] void overflowerror(LexState* ls, const char* msg);
void checklimit(LexState* ls, int val, int limit, const char* msg);
const char* token2str(LexState* ls, int token);

}  // namespace luai

#endif
