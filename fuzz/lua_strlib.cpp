// The string library's pattern matcher and formatter on any bytes: the input is split at its
// first two zero bytes into a pattern, a subject and a replacement, which go through find,
// gfind, gsub and format. Every outcome must be a result or a script error, never a crash.
#include "script/lua/lauxlib.h"
#include "script/lua/lua.h"
#include "script/lua/lualib.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Backtracking makes matching polynomial in the subject's length; short subjects keep each
// run quick.
constexpr size_t kMaxSubject = 256;

// Each call is protected on its own, so that an error in one still lets the others run.
const char kDriver[] =
    "return function(p, s, r)\n"
    "pcall(string.find, s, p)\n"
    "pcall(string.find, s, p, 2, true)\n"
    "pcall(string.find, s, p, -3)\n"
    "pcall(function() local n = 0\n"
    "  for a, b in string.gfind(s, p) do n = n + 1 if n > 20 then break end end end)\n"
    "pcall(string.gsub, s, p, r, 5)\n"
    "pcall(string.gsub, s, p, function(a) return a end)\n"
    "pcall(string.gsub, s, p, {x = 'y'})\n"
    "pcall(string.format, p, s, 1.5, 42, r)\n"
    "pcall(string.format, r, 7, s)\n"
    "end\n";

std::string piece(const uint8_t*& data, size_t& size) {
    const void* zero = std::memchr(data, 0, size);
    size_t length = zero ? static_cast<const uint8_t*>(zero) - data : size;
    std::string text(reinterpret_cast<const char*>(data), length);
    size_t used = zero ? length + 1 : length;
    data += used;
    size -= used;
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string pattern = piece(data, size);
    std::string subject = piece(data, size);
    std::string replacement(reinterpret_cast<const char*>(data), size);
    if (subject.size() > kMaxSubject) subject.resize(kMaxSubject);

    lua_State* L = lua_open();
    if (!L) return 0;
    luaopen_base(L);
    luaopen_string(L);
    lua_settop(L, 0);
    if (luaL_loadbuffer(L, kDriver, sizeof kDriver - 1, "=driver") == 0 && lua_pcall(L, 0, 1, 0) == 0) {
        lua_pushlstring(L, pattern.data(), pattern.size());
        lua_pushlstring(L, subject.data(), subject.size());
        lua_pushlstring(L, replacement.data(), replacement.size());
        lua_pcall(L, 3, 0, 0);
    }
    lua_close(L);
    return 0;
}
