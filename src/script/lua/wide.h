// Wide strings: text of 16-bit units, interned beside the narrow strings. These are their
// conversions to and from numbers.
#ifndef TESSAVALE_SCRIPT_LUA_WIDE_H
#define TESSAVALE_SCRIPT_LUA_WIDE_H

#include "script/lua/state.h"

namespace luai {

// The number a wide text spells: decimal with an optional sign, point and exponent, or "0x"
// hexadecimal with an optional fraction and, after one, a binary exponent. Every part is
// optional, but at least one unit must be used and only white space may follow it.
bool wstr2number(const char16_t* s, size_t len, double* result);
// The wide string of a number's "%.14g" text.
TString* numbertowide(lua_State* L, double n);

}  // namespace luai

#endif
