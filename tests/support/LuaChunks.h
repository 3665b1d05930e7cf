#pragma once
// Loading a chunk from bytes in memory and dumping the function on the stack top back into
// bytes, for the script-language suites.

#include <cstdint>
#include <string>

#include "script/lua/lua.h"

inline int LoadChunkBytes(lua_State* L, const std::string& bytes, const char* name) {
    struct TReader {
        const std::string* bytes;
        bool done;
    } reader{&bytes, false};
    auto read = [](lua_State*, void* ud, size_t* size) -> const char* {
        auto* r = static_cast<TReader*>(ud);
        if (r->done) {
            *size = 0;
            return nullptr;
        }
        r->done = true;
        *size = r->bytes->size();
        return r->bytes->data();
    };
    return lua_load(L, read, &reader, name);
}

inline std::string DumpChunkBytes(lua_State* L) {
    std::string out;
    auto write = [](lua_State*, const void* p, size_t size, void* ud) -> int {
        static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
        return 0;
    };
    lua_dump(L, write, &out);
    return out;
}

// The same binary chunk as a machine of the other byte order writes it: the byte-order flag
// flipped and every multi-byte field (counts, sizes, integers, instructions, numbers and the
// units of wide strings) reversed. The chunk must be well formed.
class TChunkSwapper {
public:
    static std::string Swap(const std::string& chunk) {
        TChunkSwapper s(chunk);
        s.Copy(5);  // signature and version
        s.mLittleEndian = s.mIn.at(s.mAt++) == 1;
        s.mOut += static_cast<char>(s.mLittleEndian ? 0 : 1);
        s.Copy(8);   // the sizes
        s.Field(8);  // the test number
        s.Function();
        s.Copy(s.mIn.size() - s.mAt);
        return s.mOut;
    }

private:
    explicit TChunkSwapper(const std::string& chunk) : mIn(chunk) {}

    void Copy(size_t n) {
        mOut += mIn.substr(mAt, n);
        mAt += n;
    }
    void Field(size_t n) {
        std::string f = mIn.substr(mAt, n);
        mOut.append(f.rbegin(), f.rend());
        mAt += n;
    }
    // A 4-byte field, returned as the value it has in the input.
    uint32_t Word() {
        uint32_t v = 0;
        for (int i = 0; i < 4; i++)
            v = (v << 8) | static_cast<unsigned char>(mIn.at(mAt + (mLittleEndian ? 3 - i : i)));
        Field(4);
        return v;
    }
    void String() { Copy(Word()); }
    void Function() {
        String();                                      // source
        Word();                                        // line defined
        Copy(4);                                       // upvalues, parameters, vararg flag, stack size
        for (uint32_t n = Word(); n > 0; n--) Word();  // line information
        for (uint32_t n = Word(); n > 0; n--) {        // locals
            String();
            Word();
            Word();
        }
        for (uint32_t n = Word(); n > 0; n--) String();  // upvalue names
        for (uint32_t n = Word(); n > 0; n--) {
            char tag = mIn.at(mAt);
            Copy(1);
            if (tag == LUA_TNUMBER) Field(8);
            if (tag == LUA_TSTRING) String();
            if (tag == LUA_TWSTRING)
                for (uint32_t units = Word(); units > 0; units--) Field(2);
        }
        for (uint32_t n = Word(); n > 0; n--) Function();
        for (uint32_t n = Word(); n > 0; n--) Word();  // code
    }

    const std::string& mIn;
    std::string mOut;
    size_t mAt = 0;
    bool mLittleEndian = true;
};
