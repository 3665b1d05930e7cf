/*
 * Turns a character stream into tokens, one for each call of lex. setinput prepares the state,
 * then nexttoken and lookaheadtoken drive lex; reserved words are recognised only once initlexer
 * has marked them. ls->current holds the next unread character, so a reader stops on the first
 * character that is not its own and leaves it for the next call. Literal and name readers gather
 * text in ls->buff, which error messages also quote, and leave the value in SemInfo. The error
 * functions throw and do not return.
 */
#include "script/lua/lexer.h"

#include "script/lua/debuginfo.h"
#include "script/lua/strings.h"

namespace luai {

// Character classes in plain ASCII: sources read the same whatever the process locale.
static inline bool isdigitchar(int c) { return c >= '0' && c <= '9'; }
static inline bool isnamestart(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
static inline bool isnamechar(int c) { return isnamestart(c) || isdigitchar(c); }
// The range covers codes 9 to 13, newline included, but lex handles '\n' before it gets here, so
// lines are still counted. A '\r' is plain space, which makes "\r\n" count as one line.
static inline bool isspacechar(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
static inline bool iscontrol(int c) { return c < 32 || c == 127; }
static inline int hexvalue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Indexed by token - kFirstReserved. The enum is generated from the same list, so codes and texts
// stay aligned.
static const char* const kTokenText[] = {
#define LUAI_TOKTEXT(name, text) text,
    LUAI_TOKENS(LUAI_TOKTEXT)
#undef LUAI_TOKTEXT
};

void initlexer(lua_State* L) {
    for (int i = 0; i < kNumReserved; i++) {
        TString* ts = newstr(L, kTokenText[i]);
        ts->marked |= 2;  // fixed: reserved words are never collected
        // Stored as the index plus one, because 0 marks an ordinary name: "and" gets 1, and lex
        // turns it back into 1 - 1 + 257 = TK_AND.
        ts->reserved = static_cast<uint8_t>(i + 1);
    }
}

const char* token2str(LexState* ls, int token) {
    if (token < kFirstReserved) {
        char c = static_cast<char>(token);
        if (iscontrol(static_cast<unsigned char>(c))) return pushfstring(ls->L, "char(%d)", token);
        return pushfstring(ls->L, "%c", token);
    }
    return kTokenText[token - kFirstReserved];
}

// Names and literals are shown as the text gathered so far, other tokens in their fixed form. The
// text is read as a C string, so a literal holding a zero byte is shown only up to it.
static const char* txttoken(LexState* ls, int token) {
    switch (token) {
        case TK_NAME:
        case TK_STRING:
        case TK_WSTRING:
        case TK_NUMBER: ls->buff.push_back('\0'); return pushfstring(ls->L, "%s", ls->buff.c_str());
        default: return token2str(ls, token);
    }
}

// Syntax errors name the chunk in up to 80 characters, more than run-time errors allow.
constexpr size_t kMaxSourceId = 80;

[[noreturn]] static void lexerrornear(LexState* ls, const char* msg, const char* near) {
    char buff[kMaxSourceId];
    chunkid(buff, getstr(ls->source), kMaxSourceId);
    pushfstring(ls->L, "%s:%d: %s near `%s'", buff, ls->linenumber, msg, near);
    throwsyntax(ls->L);
}

void lexerror(LexState* ls, const char* msg, int token) { lexerrornear(ls, msg, txttoken(ls, token)); }

void overflowerror(LexState* ls, const char* msg) {
    // The message goes through "%s" so that a percent sign in it is not read as a format item.
    pushfstring(ls->L, "%s", msg);
    throwsyntax(ls->L);
}

// A name is shown as itself; the lexer's buffer may already hold the token after it.
void syntaxerror(LexState* ls, const char* msg) {
    if (ls->t.token == TK_NAME) lexerrornear(ls, msg, getstr(ls->t.seminfo.ts));
    lexerror(ls, msg, ls->t.token);
}

// A val equal to limit still passes. Beyond it the call does not return, so callers need no result
// to test.
void checklimit(LexState* ls, int val, int limit, const char* msg) {
    if (val > limit) {
        msg = pushfstring(ls->L, "too many %s (limit=%d)", msg, limit);
        syntaxerror(ls, msg);
    }
}

void setinput(lua_State* L, LexState* ls, ZIO* z, TString* source) {
    ls->L = L;
    // TK_EOS in lookahead means that no token is held, so the first nexttoken reads from the
    // stream.
    ls->lookahead.token = TK_EOS;
    ls->z = z;
    ls->fs = nullptr;
    ls->linenumber = 1;
    ls->lastline = 1;
    ls->source = source;
    ls->nestlevel = 0;
    ls->current = z->getc();
    // The first byte is already taken and the second is only peeked at, so an 0xFF without 0xFE
    // after it stays the current character. The wide flag has to be set before getchar, or the
    // first character would be read as a single byte.
    if (ls->current == 0xFF && z->lookahead() == 0xFE) {
        z->getc();
        z->wide = true;
        ls->current = z->getchar();
    }
}

static inline void nextc(LexState* ls) { ls->current = ls->z->getchar(); }
// Only the low byte is kept: a 16-bit character 0x0141 goes in as 0x41. readwstring therefore
// keeps full units in wbuff.
static inline void save(LexState* ls, int c) { ls->buff.push_back(static_cast<char>(c)); }
static inline void save_and_next(LexState* ls) {
    save(ls, ls->current);
    nextc(ls);
}

static void inclinenumber(LexState* ls) {
    nextc(ls);  // skip '\n'
    ++ls->linenumber;
    // The limit lies just below the largest 32-bit int, so the counter is stopped before it can
    // overflow.
    checklimit(ls, ls->linenumber, 0x7FFFFFF0, "lines in a chunk");
}

// "0x" and up to eight hexadecimal digits: a 32-bit pattern read as a signed integer. A
// further digit starts the next token.
static void readhexnumeral(LexState* ls, SemInfo* seminfo) {
    nextc(ls);  // 'x'
    uint32_t bits = 0;
    int digits = 0;
    // Eight digits of four bits fill the 32 bits exactly, so no bit is shifted out. 0xFFFFFFFF
    // gives -1, and 0x123456789 gives 0x12345678 followed by the numeral 9.
    for (; digits < 8 && hexvalue(ls->current) >= 0; digits++) {
        bits = (bits << 4) | static_cast<uint32_t>(hexvalue(ls->current));
        nextc(ls);
    }
    // The end of the stream is left unread so that lex can still return TK_EOS for it.
    if (digits == 0 && ls->current != kEOZ) {
        // "0x" with no digit: the value is 0 and the character after the x goes with it.
        if (ls->current == '\n')
            inclinenumber(ls);
        else
            nextc(ls);
    }
    seminfo->r = static_cast<double>(static_cast<int32_t>(bits));
}

// Gathers the numeral's text and leaves the conversion to str2number. With startsWithDot the
// caller has already consumed the dot, so it is put back into the text here. The fraction flag
// only selects the error message.
static void readnumeral(LexState* ls, SemInfo* seminfo, bool startsWithDot) {
    ls->buff.clear();
    if (startsWithDot) save(ls, '.');
    if (!startsWithDot && ls->current == '0') {
        save_and_next(ls);
        if (ls->current == 'x') {
            readhexnumeral(ls, seminfo);
            return;
        }
    }
    bool fraction = startsWithDot;
    while (isdigitchar(ls->current)) save_and_next(ls);
    if (ls->current == '.') {
        fraction = true;
        save_and_next(ls);
        // In 1..2 the dots could belong to the number or be the concatenation operator, so this is
        // an error; 1 ..2 with a space reads as a concatenation.
        if (ls->current == '.') {
            save_and_next(ls);
            lexerror(ls, "ambiguous syntax (decimal point x string concatenation)", TK_NUMBER);
        }
    }
    while (isdigitchar(ls->current)) save_and_next(ls);
    if (ls->current == 'e' || ls->current == 'E') {
        fraction = true;
        save_and_next(ls);
        // The scan does not demand digits after the exponent; str2number decides whether text such
        // as 1e+ is a number.
        if (ls->current == '+' || ls->current == '-') save_and_next(ls);
        while (isdigitchar(ls->current)) save_and_next(ls);
    }
    if (!str2number(ls->buff.data(), ls->buff.size(), &seminfo->r))
        lexerror(ls, fraction ? "malformed number" : "malformed integer", TK_NUMBER);
}

// Long strings and long comments nest: [[ inside raises the level.
static void readlongstring(LexState* ls, SemInfo* seminfo) {
    // Counts the inner [[ still open. In [[a[[b]]c]] it goes to 1 and back to 0, so the last ]]
    // ends the string and the value is a[[b]]c.
    int cont = 0;
    ls->buff.clear();
    save(ls, '[');                               // the first '[', already consumed
    save_and_next(ls);                           // second '['
    if (ls->current == '\n') inclinenumber(ls);  // a first newline is not part of the string
    for (;;) {
        switch (ls->current) {
            case kEOZ:
                save(ls, '\0');
                // A null seminfo means that a comment is being skipped, here and in the rest of
                // the loop.
                lexerror(ls, seminfo ? "unfinished long string" : "unfinished long comment", TK_EOS);
            case '[':
                save_and_next(ls);
                if (ls->current == '[') {
                    cont++;
                    save_and_next(ls);
                }
                continue;
            case ']':
                save_and_next(ls);
                if (ls->current == ']') {
                    // Leaves with the second ']' still unread. The first pair at level 0 closes
                    // the string, so in [[a]]] the third bracket becomes the next token.
                    if (cont == 0) goto endloop;
                    cont--;
                    save_and_next(ls);
                }
                continue;
            case '\n':
                save(ls, '\n');
                inclinenumber(ls);
                // A comment's text is not needed, so the buffer is emptied at each newline instead
                // of growing with the brackets it collects.
                if (!seminfo) ls->buff.clear();
                continue;
            default:
                if (seminfo) save(ls, ls->current);
                nextc(ls);
        }
    }
endloop:
    save_and_next(ls);  // skip the second ']'
    if (seminfo) {
        // The buffer holds "[[" .. content .. "]]", the form messages show.
        seminfo->ts = newlstr(ls->L, ls->buff.data() + 2, ls->buff.size() - 4);
    } else {
        ls->buff.clear();
    }
}

// The one-letter escapes both string kinds share; -1 for any other character.
static int simpleescape(int c) {
    switch (c) {
        case 'a': return '\a';
        case 'b': return '\b';
        case 'f': return '\f';
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        case 'v': return '\v';
        default: return -1;
    }
}

// Reads up to the closing del. The buffer keeps both quotes so that messages show the literal as
// written, and the value is cut out between them at the end. Escapes are stored already converted.
static void readstring(LexState* ls, int del, SemInfo* seminfo) {
    ls->buff.clear();
    save_and_next(ls);
    while (ls->current != del) {
        switch (ls->current) {
            case kEOZ: lexerror(ls, "unfinished string", TK_EOS);
            case '\n': lexerror(ls, "unfinished string", TK_STRING);
            case '\\': {
                nextc(ls);
                int c = simpleescape(ls->current);
                if (c >= 0) {
                    save(ls, c);
                    nextc(ls);
                    continue;
                }
                switch (ls->current) {
                    case '\n':
                        save(ls, '\n');
                        inclinenumber(ls);
                        continue;
                    case kEOZ: continue;  // the loop reports the unfinished string
                    case 'x': {
                        nextc(ls);
                        if (hexvalue(ls->current) < 0) {
                            save(ls, 'x');  // no digit: the x stands for itself
                            continue;
                        }
                        c = 0;
                        // At most two digits are taken: \x414 gives the byte 0x41 and then the
                        // character 4.
                        for (int i = 0; i < 2 && hexvalue(ls->current) >= 0; i++) {
                            c = 16 * c + hexvalue(ls->current);
                            nextc(ls);
                        }
                        save(ls, c);
                        continue;
                    }
                    default:
                        if (!isdigitchar(ls->current)) {
                            save_and_next(ls);  // \\, \", \' and any other character stand for themselves
                            continue;
                        }
                        c = 0;
                        // At most three digits are taken, so \0651 gives byte 65 and then the
                        // character 1. Three digits can reach 999, hence the check below.
                        for (int i = 0; i < 3 && isdigitchar(ls->current); i++) {
                            c = 10 * c + (ls->current - '0');
                            nextc(ls);
                        }
                        if (c > 255) {
                            // The escape itself is never saved, so the message shows the literal
                            // up to the point before it.
                            save(ls, '\0');
                            lexerror(ls, "escape sequence too large", TK_STRING);
                        }
                        save(ls, c);
                        continue;
                }
            }
            default: save_and_next(ls);
        }
    }
    save_and_next(ls);
    // The length is passed along, so zero bytes written as \0 stay part of the string.
    seminfo->ts = newlstr(ls->L, ls->buff.data() + 1, ls->buff.size() - 2);
}

// L"...": every character becomes one 16-bit unit; \x takes up to four hexadecimal digits.
// The low bytes go to buff as well, for messages that show the literal.
static void readwstring(LexState* ls, SemInfo* seminfo) {
    ls->buff.clear();
    ls->wbuff.clear();
    // lex has consumed the L to look at the quote after it, so it is put back for messages.
    save(ls, 'L');
    save_and_next(ls);  // the opening quote
    auto put = [ls](int unit) {
        ls->wbuff.push_back(static_cast<char16_t>(unit));
        save(ls, unit);
    };
    while (ls->current != '"') {
        switch (ls->current) {
            case kEOZ: lexerror(ls, "unfinished string", TK_EOS);
            case '\n': lexerror(ls, "unfinished string", TK_WSTRING);
            case '\\': {
                nextc(ls);
                int c = simpleescape(ls->current);
                if (c >= 0) {
                    put(c);
                    nextc(ls);
                    continue;
                }
                switch (ls->current) {
                    case '\n':
                        put('\n');
                        inclinenumber(ls);
                        continue;
                    case kEOZ: continue;
                    case 'x':
                        nextc(ls);
                        if (hexvalue(ls->current) < 0) {
                            put('x');
                            continue;
                        }
                        c = 0;
                        // Four digits reach at most 0xFFFF, which fits one unit: \x20AC gives the
                        // single unit 0x20AC.
                        for (int i = 0; i < 4 && hexvalue(ls->current) >= 0; i++) {
                            c = 16 * c + hexvalue(ls->current);
                            nextc(ls);
                        }
                        put(c);
                        continue;
                    default:
                        if (!isdigitchar(ls->current)) {
                            put(ls->current);
                            nextc(ls);
                            continue;
                        }
                        c = 0;
                        for (int i = 0; i < 3 && isdigitchar(ls->current); i++) {
                            c = 10 * c + (ls->current - '0');
                            nextc(ls);
                        }
                        // Decimal escapes keep the narrow limit of 255 here too; larger units need
                        // \x.
                        if (c > 255) {
                            save(ls, '\0');
                            lexerror(ls, "escape sequence too large", TK_WSTRING);
                        }
                        put(c);
                        continue;
                }
            }
            default: put(ls->current); nextc(ls);
        }
    }
    save_and_next(ls);
    // wbuff never receives the prefix or the quotes, so it is used whole, unlike buff in
    // readstring.
    seminfo->ts = newlwstr(ls->L, ls->wbuff.data(), ls->wbuff.size());
}

// Returns the next token, looping past blanks and comments. seminfo is written only for numbers,
// strings and names; for other tokens it keeps its old content.
int lex(LexState* ls, SemInfo* seminfo) {
    for (;;) {
        switch (ls->current) {
            case '\n': inclinenumber(ls); continue;
            case '-':
                nextc(ls);
                if (ls->current != '-') return '-';
                nextc(ls);
                // Only --[[ opens a long comment. After --[ and any other character the rest of
                // the line is skipped, and the newline stays unread so that the '\n' case counts
                // it.
                if (ls->current == '[') {
                    nextc(ls);
                    if (ls->current == '[') {
                        readlongstring(ls, nullptr);
                        continue;
                    }
                }
                while (ls->current != '\n' && ls->current != kEOZ) nextc(ls);
                continue;
            case '[':
                nextc(ls);
                if (ls->current != '[') return '[';
                readlongstring(ls, seminfo);
                return TK_STRING;
            case '=':
                nextc(ls);
                if (ls->current != '=') return '=';
                nextc(ls);
                return TK_EQ;
            case '<':
                nextc(ls);
                if (ls->current == '<') {
                    nextc(ls);
                    return TK_SHL;
                }
                if (ls->current != '=') return '<';
                nextc(ls);
                return TK_LE;
            case '>':
                nextc(ls);
                if (ls->current == '>') {
                    nextc(ls);
                    return TK_SHR;
                }
                if (ls->current != '=') return '>';
                nextc(ls);
                return TK_GE;
            case '~':
                nextc(ls);
                if (ls->current != '=') return '~';
                nextc(ls);
                return TK_NE;
            case '"':
            case '\'': readstring(ls, ls->current, seminfo); return TK_STRING;
            case '.':
                nextc(ls);
                if (ls->current == '.') {
                    nextc(ls);
                    if (ls->current == '.') {
                        nextc(ls);
                        return TK_DOTS;
                    }
                    return TK_CONCAT;
                }
                if (!isdigitchar(ls->current)) return '.';
                readnumeral(ls, seminfo, true);
                return TK_NUMBER;
            // Nothing is consumed, so every further call returns TK_EOS again.
            case kEOZ: return TK_EOS;
            default:
                if (isspacechar(ls->current)) {
                    nextc(ls);
                    continue;
                }
                if (isdigitchar(ls->current)) {
                    readnumeral(ls, seminfo, false);
                    return TK_NUMBER;
                }
                if (ls->current == 'L') {
                    nextc(ls);
                    if (ls->current == '"') {
                        readwstring(ls, seminfo);
                        return TK_WSTRING;
                    }
                    ls->buff.clear();
                    save(ls, 'L');
                    while (isnamechar(ls->current)) save_and_next(ls);
                    seminfo->ts = newlstr(ls->L, ls->buff.data(), ls->buff.size());
                    return TK_NAME;  // no reserved word starts with L
                }
                if (isnamestart(ls->current)) {
                    ls->buff.clear();
                    do {
                        save_and_next(ls);
                    } while (isnamechar(ls->current));
                    TString* ts = newlstr(ls->L, ls->buff.data(), ls->buff.size());
                    // A reserved word returns its code and leaves seminfo alone: "while", the 22nd
                    // word, gives 22 - 1 + 257 = 278.
                    if (ts->reserved > 0) return ts->reserved - 1 + kFirstReserved;
                    seminfo->ts = ts;
                    return TK_NAME;
                }
                {
                    int c = ls->current;
                    // Single characters are their own token codes, so they must stay below
                    // kFirstReserved; a larger one would pass for a reserved word or another named
                    // token. The character 0x20AC is reported as char(8364).
                    if (c >= 255) lexerrornear(ls, "invalid wide char", pushfstring(ls->L, "char(%d)", c));
                    if (iscontrol(c)) lexerrornear(ls, "invalid control char", pushfstring(ls->L, "char(%d)", c));
                    nextc(ls);
                    return c;  // single-char tokens (+ - / ...)
                }
        }
    }
}

void nexttoken(LexState* ls) {
    // Taken before the next token is read, since reading it can move linenumber over several
    // newlines.
    ls->lastline = ls->linenumber;
    // A held end of stream looks the same as no held token. That does no harm, because lex then
    // returns TK_EOS once more.
    if (ls->lookahead.token != TK_EOS) {
        ls->t = ls->lookahead;
        ls->lookahead.token = TK_EOS;
    } else {
        ls->t.token = lex(ls, &ls->t.seminfo);
    }
}

// There is room for one token only: a second call before nexttoken would overwrite the held one
// and lose it.
void lookaheadtoken(LexState* ls) { ls->lookahead.token = lex(ls, &ls->lookahead.seminfo); }

}  // namespace luai
