// The table library: array helpers built on luaL_getn/luaL_setn, so that an array's size is
// its "n" field or its recorded size whenever one exists.
#include "script/lua/lauxlib.h"
#include "script/lua/lualib.h"

namespace {

int checkedSize(lua_State* L, int t) {
    luaL_checktype(L, t, LUA_TTABLE);
    return luaL_getn(L, t);
}

int tab_foreachi(lua_State* L) {
    int n = checkedSize(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    for (int i = 1; i <= n; i++) {
        lua_pushvalue(L, 2);
        lua_pushnumber(L, i);
        lua_rawgeti(L, 1, i);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1)) return 1;  // a non-nil result ends the walk and is returned
        lua_pop(L, 1);
    }
    return 0;
}

int tab_foreach(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    lua_pushnil(L);
    while (lua_next(L, 1)) {
        lua_pushvalue(L, 2);
        lua_pushvalue(L, -3);
        lua_pushvalue(L, -3);
        lua_call(L, 2, 1);
        if (!lua_isnil(L, -1)) return 1;
        lua_pop(L, 2);  // the result and the value; the key stays for lua_next
    }
    return 0;
}

int tab_getn(lua_State* L) {
    lua_pushnumber(L, checkedSize(L, 1));
    return 1;
}

int tab_setn(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    luaL_setn(L, 1, luaL_checkint(L, 2));
    return 0;
}

int tab_insert(lua_State* L) {
    int valueArg = lua_gettop(L);
    int n = checkedSize(L, 1) + 1;
    int pos;
    if (valueArg == 2) {
        pos = n;
    } else {
        pos = luaL_checkint(L, 2);
        if (pos > n) n = pos;
        valueArg = 3;
    }
    luaL_setn(L, 1, n);
    for (int i = n - 1; i >= pos; i--) {
        lua_rawgeti(L, 1, i);
        lua_rawseti(L, 1, i + 1);
    }
    lua_pushvalue(L, valueArg);
    lua_rawseti(L, 1, pos);
    return 0;
}

int tab_remove(lua_State* L) {
    int n = checkedSize(L, 1);
    int pos = luaL_optint(L, 2, n);
    if (n <= 0) return 0;
    luaL_setn(L, 1, n - 1);
    lua_rawgeti(L, 1, pos);
    for (; pos < n; pos++) {
        lua_rawgeti(L, 1, pos + 1);
        lua_rawseti(L, 1, pos);
    }
    lua_pushnil(L);
    lua_rawseti(L, 1, n);
    return 1;
}

int tab_concat(lua_State* L) {
    size_t sepLength;
    const char* sep = luaL_optlstring(L, 2, "", &sepLength);
    int i = luaL_optint(L, 3, 1);
    int last = luaL_optint(L, 4, 0);
    luaL_checktype(L, 1, LUA_TTABLE);
    if (last == 0) last = luaL_getn(L, 1);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (; i <= last; i++) {
        lua_rawgeti(L, 1, i);
        // Only narrow text joins a narrow result; a wide string counts as a non-string here.
        int type = lua_type(L, -1);
        luaL_argcheck(L, type == LUA_TSTRING || type == LUA_TNUMBER, 1, "table contains non-strings");
        luaL_addvalue(&b);
        if (i != last) luaL_addlstring(&b, sep, sepLength);
        if (i == last) break;  // keeps i from overflowing when last is INT_MAX
    }
    luaL_pushresult(&b);
    return 1;
}

// ---- sort --------------------------------------------------------------------------------
// Quicksort with a median-of-three pivot; the smaller part is sorted by recursion and the
// larger one by the loop, so the C stack stays logarithmic. A comparator that is not a
// strict order could walk the scans off the range: that is caught and reported.

void setPair(lua_State* L, int i, int j) {
    lua_rawseti(L, 1, i);
    lua_rawseti(L, 1, j);
}

// Whether the value at a is less than the value at b (stack indices, negative allowed), by
// the comparator at index 2 when there is one.
bool sortLess(lua_State* L, bool byFunction, int a, int b) {
    if (!byFunction) return lua_lessthan(L, a, b) != 0;
    lua_pushvalue(L, 2);
    lua_pushvalue(L, a - 1);
    lua_pushvalue(L, b - 2);
    lua_call(L, 2, 1);
    bool r = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return r;
}

void sortRange(lua_State* L, bool byFunction, int lo, int hi) {
    while (lo < hi) {
        // Order a[lo] and a[hi].
        lua_rawgeti(L, 1, lo);
        lua_rawgeti(L, 1, hi);
        if (sortLess(L, byFunction, -1, -2))
            setPair(L, lo, hi);
        else
            lua_pop(L, 2);
        if (hi - lo == 1) return;
        int mid = lo + (hi - lo) / 2;
        // Order a[mid] against both ends.
        lua_rawgeti(L, 1, mid);
        lua_rawgeti(L, 1, lo);
        if (sortLess(L, byFunction, -2, -1)) {
            setPair(L, mid, lo);
        } else {
            lua_pop(L, 1);
            lua_rawgeti(L, 1, hi);
            if (sortLess(L, byFunction, -1, -2))
                setPair(L, mid, hi);
            else
                lua_pop(L, 2);
        }
        if (hi - lo == 2) return;
        // The pivot a[mid] is parked at hi-1 and kept on the stack.
        lua_rawgeti(L, 1, mid);
        lua_pushvalue(L, -1);
        lua_rawgeti(L, 1, hi - 1);
        setPair(L, mid, hi - 1);
        int i = lo;
        int j = hi - 1;
        for (;;) {
            // Invariant: a[lo..i] <= pivot <= a[j..hi].
            for (;;) {
                lua_rawgeti(L, 1, ++i);
                if (!sortLess(L, byFunction, -1, -2)) break;
                if (i > hi) luaL_error(L, "invalid order function for sorting");
                lua_pop(L, 1);
            }
            for (;;) {
                lua_rawgeti(L, 1, --j);
                if (!sortLess(L, byFunction, -3, -1)) break;
                if (j < lo) luaL_error(L, "invalid order function for sorting");
                lua_pop(L, 1);
            }
            if (j < i) {
                lua_pop(L, 3);  // a[i], a[j] and the pivot
                break;
            }
            setPair(L, i, j);
        }
        // Put the pivot into its final place i.
        lua_rawgeti(L, 1, hi - 1);
        lua_rawgeti(L, 1, i);
        setPair(L, hi - 1, i);
        if (i - lo < hi - i) {
            sortRange(L, byFunction, lo, i - 1);
            lo = i + 1;
        } else {
            sortRange(L, byFunction, i + 1, hi);
            hi = i - 1;
        }
    }
}

int tab_sort(lua_State* L) {
    int n = checkedSize(L, 1);
    luaL_checkstack(L, 40, "");
    if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 2);
    sortRange(L, !lua_isnil(L, 2), 1, n);
    return 0;
}

const luaL_reg kTableFunctions[] = {
    {"concat", tab_concat}, {"foreach", tab_foreach}, {"foreachi", tab_foreachi},
    {"getn", tab_getn},     {"setn", tab_setn},       {"sort", tab_sort},
    {"insert", tab_insert}, {"remove", tab_remove},   {nullptr, nullptr},
};

}  // namespace

int luaopen_table(lua_State* L) {
    luaL_openlib(L, LUA_TABLIBNAME, kTableFunctions, 0);
    return 1;
}
