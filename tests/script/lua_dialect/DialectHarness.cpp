/*
 * Gives each test its own Lua state and turns what a chunk leaves on the stack into text that can
 * be compared. Run clears the stack, passes the source through Load, widened first if asked, calls
 * the function and joins what Show gives for each result with tabs. For the binary form it also
 * sends the function through Dump and a second Load. Load, Dump and Show share that one stack, so
 * Dump needs the function still on top.
 */
#include "DialectHarness.h"

#include "support/LuaBareFunctions.h"
#include "support/LuaChunks.h"

#include <cstdio>

namespace {

int Type(lua_State* L) {
    lua_pushstring(L, lua_typename(L, lua_type(L, 1)));
    return 1;
}

int RawEqual(lua_State* L) {
    lua_pushboolean(L, lua_rawequal(L, 1, 2));
    return 1;
}

// The byte values of a string, or the units of a wide string, separated by spaces.
int Codes(lua_State* L) {
    std::string out;
    char buff[16];
    if (lua_type(L, 1) == LUA_TWSTRING) {
        const lua_WChar* w = lua_towstring(L, 1);
        for (size_t i = 0; i < lua_strlen(L, 1); i++) {
            std::snprintf(buff, sizeof(buff), "%s%d", i ? " " : "", static_cast<int>(w[i]));
            out += buff;
        }
    } else {
        const char* s = lua_tostring(L, 1);
        for (size_t i = 0; s && i < lua_strlen(L, 1); i++) {
            // The unsigned cast makes byte 0xFF print as 255, not -1 where char is signed.
            std::snprintf(buff, sizeof(buff), "%s%d", i ? " " : "", static_cast<unsigned char>(s[i]));
            out += buff;
        }
    }
    lua_pushstring(L, out.c_str());
    return 1;
}

}  // namespace

TDialectHarness::TDialectHarness() : mState(lua_open()) {
    luatest::RegisterBareFunctions(mState);
    luatest::RegisterFunctions(mState, {{"type", Type}, {"rawequal", RawEqual}, {"codes", Codes}});
}

TDialectHarness::~TDialectHarness() { lua_close(mState); }

std::string TDialectHarness::Widen(const std::string& text, bool mark) {
    std::string out = mark ? "\xFF\xFE" : "";
    for (char c : text) {
        // Low byte first, with no UTF-8 decoding: 'A' becomes 41 00, and a two-byte UTF-8
        // character becomes two units.
        out += c;
        out += '\0';
    }
    return out;
}

int TDialectHarness::Load(const std::string& bytes) { return LoadChunkBytes(mState, bytes, "=t"); }

std::string TDialectHarness::Dump() { return DumpChunkBytes(mState); }

std::string TDialectHarness::Show(int idx) {
    lua_State* L = mState;
    switch (lua_type(L, idx)) {
        case LUA_TNIL: return "nil";
        case LUA_TBOOLEAN: return lua_toboolean(L, idx) ? "true" : "false";
        case LUA_TNUMBER: {
            // lua_tostring turns a number into a string in place, so it works on a copy and the
            // caller's value stays a number.
            lua_pushvalue(L, idx);
            std::string s = lua_tostring(L, -1);
            lua_pop(L, 1);
            return s;
        }
        case LUA_TSTRING: return std::string(lua_tostring(L, idx), lua_strlen(L, idx));
        case LUA_TWSTRING: {
            const lua_WChar* w = lua_towstring(L, idx);
            std::string s = "L\"";
            for (size_t i = 0; i < lua_strlen(L, idx); i++) {
                if (w[i] >= 32 && w[i] < 127) {
                    s += static_cast<char>(w[i]);
                } else {
                    char buff[8];
                    std::snprintf(buff, sizeof(buff), "\\u%04x", static_cast<unsigned>(w[i]));
                    s += buff;
                }
            }
            return s + "\"";
        }
        default: return lua_typename(L, lua_type(L, idx));
    }
}

std::string TDialectHarness::Run(const std::string& source, TChunkForm form) {
    lua_State* L = mState;
    lua_settop(L, 0);
    int status = Load(form == TChunkForm::kWideSource ? Widen(source) : source);
    if (status == 0 && form == TChunkForm::kBinary) {
        std::string chunk = Dump();
        // The dumped bytes are already copied out, so the original function can go and the results
        // will start at index 1.
        lua_settop(L, 0);
        status = Load(chunk);
    }
    if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, 0);
    std::string out;
    if (status != 0) {
        // An error value that is neither string nor number gives null here.
        const char* msg = lua_tostring(L, -1);
        out = std::string("error: ") + (msg ? msg : "(not a string)");
    } else {
        for (int i = 1; i <= lua_gettop(L); i++) out += (i > 1 ? "\t" : "") + Show(i);
    }
    lua_settop(L, 0);
    return out;
}
