#pragma once
// Loading a chunk from bytes in memory and dumping the function on the stack top back into
// bytes, for the script-language suites.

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
