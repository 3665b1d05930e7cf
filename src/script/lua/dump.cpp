/*
 * Walks a prototype and its nested functions recursively, feeding them piece by piece to the
 * caller's writer callback. The dump function builds a Dumper on the stack, has it emit the header
 * and then the main function, and returns the status it kept. Small encoders turn the values into
 * bytes and all end in block, which holds back further output once the writer has failed. The
 * fields carry no names or offsets, so the order of the calls is the format and a loader has to
 * read in the same order.
 */
#include "script/lua/dump.h"

#include "script/lua/opcodes.h"

namespace luai {

namespace {

// Counts and lengths are written as 32-bit values, so chunks are the same on every host.
class Dumper {
public:
    Dumper(lua_State* L, lua_Chunkwriter w, void* data) : L_(L), writer_(w), data_(data) {}
    int status() const { return status_; }

    void header() {
        block(LUA_SIGNATURE, 4);
        byte(kChunkVersion);
        byte(1);  // little endian
        byte(4);  // int
        byte(4);  // size_t as written here
        byte(4);  // instruction
        byte(kSizeOp);
        byte(kSizeA);
        byte(kSizeB);
        byte(kSizeC);
        byte(sizeof(double));
        number(kChunkTestNumber);
    }

    void function(const Proto* f, const TString* parentsource) {
        // A nested function that shares its parent's source pointer writes a null string, so the
        // name is not repeated. The main function has a null parent source and writes its own.
        string(f->source == parentsource ? nullptr : f->source);
        integer(f->linedefined);
        byte(f->nups);
        byte(f->numparams);
        byte(f->is_vararg);
        byte(f->maxstacksize);
        integer(f->sizelineinfo);
        for (int i = 0; i < f->sizelineinfo; i++) integer(f->lineinfo[i]);
        integer(f->sizelocvars);
        for (int i = 0; i < f->sizelocvars; i++) {
            string(f->locvars[i].varname);
            integer(f->locvars[i].startpc);
            integer(f->locvars[i].endpc);
        }
        integer(f->sizeupvalues);
        for (int i = 0; i < f->sizeupvalues; i++) string(f->upvalues[i]);
        integer(f->sizek);
        for (int i = 0; i < f->sizek; i++) {
            const TValue* o = &f->k[i];
            switch (o->tt) {
                case kTNumber:
                    byte(kConstNumber);
                    number(nvalue(o));
                    break;
                case kTString:
                    byte(kConstString);
                    string(tsvalue(o));
                    break;
                case kTWString: {
                    byte(kConstWString);
                    const TString* ws = tsvalue(o);
                    // The count is in 16-bit units and includes the terminator, which the
                    // inclusive loop also writes: two units give a count of 3 and then 6 bytes.
                    u32(ws->len + 1);
                    for (uint32_t u = 0; u <= ws->len; u++) {
                        char16_t unit = ws->units()[u];
                        unsigned char b[2] = {static_cast<unsigned char>(unit), static_cast<unsigned char>(unit >> 8)};
                        block(b, 2);
                    }
                    break;
                }
                default: byte(kConstNil); break;
            }
        }
        integer(f->sizep);
        for (int i = 0; i < f->sizep; i++) function(f->p[i], f->source);
        integer(f->sizecode);
        for (int i = 0; i < f->sizecode; i++) u32(canonical(f->code[i]));
    }

private:
    lua_State* L_;
    lua_Chunkwriter writer_;
    void* data_;
    int status_ = 0;

    void block(const void* b, size_t size) {
        // Once the status is non-zero the writer is not called again, so callers need no checks
        // and the first failure is the one returned.
        if (status_ == 0 && size > 0) status_ = writer_(L_, b, size, data_);
    }
    void byte(int y) {
        char x = static_cast<char>(y);
        block(&x, 1);
    }
    void u32(uint32_t v) {
        unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
        block(b, 4);
    }
    void integer(int x) { u32(static_cast<uint32_t>(x)); }
    void number(double x) {
        uint64_t bits;
        std::memcpy(&bits, &x, sizeof(bits));
        // The low word goes first: 1.0 has the bits 0x3FF0000000000000 and ends in the bytes F0
        // 3F.
        u32(static_cast<uint32_t>(bits));
        u32(static_cast<uint32_t>(bits >> 32));
    }
    void string(const TString* s) {
        if (s == nullptr) {
            u32(0);
            return;
        }
        // Counting the terminator keeps an empty string (1) apart from a null pointer (0).
        u32(s->len + 1);
        block(getstr(s), s->len + 1);
    }
};

}  // namespace

int dump(lua_State* L, const Proto* f, lua_Chunkwriter w, void* data) {
    Dumper d(L, w, data);
    d.header();
    d.function(f, nullptr);
    return d.status();
}

}  // namespace luai
