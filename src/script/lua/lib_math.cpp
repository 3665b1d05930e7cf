// The math library. Angles are in radians (math.sin(math.pi / 2) is 1); math.deg and
// math.rad convert.
#include "script/lua/lauxlib.h"
#include "script/lua/lualib.h"

#include <cmath>
#include <cstdlib>

namespace {

// Registers numeric functions with Lua, nearly all of them thin shells over the C maths library.
// One-argument functions pass through a shared template that checks the argument, applies the
// function and pushes the result; the rest read the Lua stack themselves. The opener publishes the
// table, then adds the constant and the power operator's handler. The random functions share the C
// library's process-wide generator, so seeding affects other users of it too.
constexpr lua_Number kPi = 3.14159265358979323846;
constexpr lua_Number kRadiansPerDegree = kPi / 180.0;

// F is fixed at compile time, so each instantiation is a distinct plain C function that Lua can
// register without upvalues.
template <lua_Number (*F)(lua_Number)>
int unary(lua_State* L) {
    lua_pushnumber(L, F(luaL_checknumber(L, 1)));
    return 1;
}

// The std functions are overloaded; these wrappers give each one the exact signature the template
// parameter needs.
lua_Number fabsOf(lua_Number x) { return std::fabs(x); }
lua_Number sinOf(lua_Number x) { return std::sin(x); }
lua_Number cosOf(lua_Number x) { return std::cos(x); }
lua_Number tanOf(lua_Number x) { return std::tan(x); }
lua_Number asinOf(lua_Number x) { return std::asin(x); }
lua_Number acosOf(lua_Number x) { return std::acos(x); }
lua_Number atanOf(lua_Number x) { return std::atan(x); }
lua_Number degOf(lua_Number x) { return x / kRadiansPerDegree; }
lua_Number radOf(lua_Number x) { return x * kRadiansPerDegree; }
lua_Number ceilOf(lua_Number x) { return std::ceil(x); }
lua_Number floorOf(lua_Number x) { return std::floor(x); }
lua_Number sqrtOf(lua_Number x) { return std::sqrt(x); }
lua_Number logOf(lua_Number x) { return std::log(x); }
lua_Number log10Of(lua_Number x) { return std::log10(x); }
lua_Number expOf(lua_Number x) { return std::exp(x); }

int math_atan2(lua_State* L) {
    lua_pushnumber(L, std::atan2(luaL_checknumber(L, 1), luaL_checknumber(L, 2)));
    return 1;
}

// The result takes the sign of the dividend: mod(-7, 3) gives -1, not 2.
int math_mod(lua_State* L) {
    lua_pushnumber(L, std::fmod(luaL_checknumber(L, 1), luaL_checknumber(L, 2)));
    return 1;
}

int math_pow(lua_State* L) {
    lua_pushnumber(L, std::pow(luaL_checknumber(L, 1), luaL_checknumber(L, 2)));
    return 1;
}

// Returns mantissa, then exponent: 8 gives 0.5 and 4, which ldexp turns back into 8.
int math_frexp(lua_State* L) {
    int e = 0;
    lua_pushnumber(L, std::frexp(luaL_checknumber(L, 1), &e));
    lua_pushnumber(L, e);
    return 2;
}

int math_ldexp(lua_State* L) {
    lua_pushnumber(L, std::ldexp(luaL_checknumber(L, 1), luaL_checkint(L, 2)));
    return 1;
}

int math_min(lua_State* L) {
    int n = lua_gettop(L);
    // Reading argument 1 unconditionally makes a call without arguments an error.
    lua_Number best = luaL_checknumber(L, 1);
    for (int i = 2; i <= n; i++) {
        lua_Number d = luaL_checknumber(L, i);
        // Comparisons with NaN are false, so a NaN in first place stays the result while a later
        // one is passed over.
        if (d < best) best = d;
    }
    lua_pushnumber(L, best);
    return 1;
}

int math_max(lua_State* L) {
    int n = lua_gettop(L);
    lua_Number best = luaL_checknumber(L, 1);
    for (int i = 2; i <= n; i++) {
        lua_Number d = luaL_checknumber(L, i);
        if (d > best) best = d;
    }
    lua_pushnumber(L, best);
    return 1;
}

// The C library's generator, so that a seeded sequence is the same as in other programs
// built on it.
int math_random(lua_State* L) {
    // The remainder is at most RAND_MAX - 1, which keeps r below 1 and so the results below within
    // their upper bound. The draw precedes the argument checks, so a rejected call still advances
    // the sequence.
    lua_Number r = static_cast<lua_Number>(std::rand() % RAND_MAX) / static_cast<lua_Number>(RAND_MAX);
    switch (lua_gettop(L)) {
        case 0: lua_pushnumber(L, r); break;
        case 1: {
            int u = luaL_checkint(L, 1);
            luaL_argcheck(L, 1 <= u, 1, "interval is empty");
            // With u = 6, r = 0.5 gives floor(3) + 1 = 4; the range is 1 to u inclusive.
            lua_pushnumber(L, std::floor(r * u) + 1);
            break;
        }
        case 2: {
            int l = luaL_checkint(L, 1);
            int u = luaL_checkint(L, 2);
            luaL_argcheck(L, l <= u, 2, "interval is empty");
            // Converting before subtracting avoids int overflow on wide ranges. For -2 to 2 the
            // span is 5, and r = 0.5 gives 2 - 2 = 0.
            lua_Number span = static_cast<lua_Number>(u) - static_cast<lua_Number>(l) + 1;
            lua_pushnumber(L, std::floor(r * span) + l);
            break;
        }
        default: return luaL_error(L, "wrong number of arguments");
    }
    return 1;
}

int math_randomseed(lua_State* L) {
    std::srand(static_cast<unsigned>(luaL_checkint(L, 1)));
    return 0;
}

const luaL_reg kMathFunctions[] = {
    {"abs", unary<fabsOf>},
    {"sin", unary<sinOf>},
    {"cos", unary<cosOf>},
    {"tan", unary<tanOf>},
    {"asin", unary<asinOf>},
    {"acos", unary<acosOf>},
    {"atan", unary<atanOf>},
    {"atan2", math_atan2},
    {"ceil", unary<ceilOf>},
    {"floor", unary<floorOf>},
    {"mod", math_mod},
    {"frexp", math_frexp},
    {"ldexp", math_ldexp},
    {"sqrt", unary<sqrtOf>},
    {"min", math_min},
    {"max", math_max},
    {"log", unary<logOf>},
    {"log10", unary<log10Of>},
    {"exp", unary<expOf>},
    {"deg", unary<degOf>},
    {"rad", unary<radOf>},
    {"random", math_random},
    {"randomseed", math_randomseed},
    {"pow", math_pow},
    {nullptr, nullptr},
};

}  // namespace

int luaopen_math(lua_State* L) {
    luaL_openlib(L, LUA_MATHLIBNAME, kMathFunctions, 0);
    lua_pushlstring(L, "pi", 2);
    lua_pushnumber(L, kPi);
    // Key and value lie above the library table, hence -3; settable pops both, leaving the table
    // on top to be returned.
    lua_settable(L, -3);
    // The `^' operator calls the global __pow.
    lua_pushlstring(L, "__pow", 5);
    lua_pushcfunction(L, math_pow);
    lua_settable(L, LUA_GLOBALSINDEX);
    return 1;
}
