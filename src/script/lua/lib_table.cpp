// The table library: array helpers built on luaL_getn/luaL_setn, so that an array's size is
// its "n" field or its recorded size whenever one exists. The functions that move many
// elements work on the table directly rather than through the stack, element by element.
#include "script/lua/api.h"
#include "script/lua/call.h"
#include "script/lua/gc.h"
#include "script/lua/lauxlib.h"
#include "script/lua/lualib.h"
#include "script/lua/strings.h"
#include "script/lua/table.h"
#include "script/lua/vm.h"

#include <cstring>

namespace {

using namespace luai;

// Read straight from the frame (an argument, narg from 1): every wait of a script for a
// message asks the sizes of two queues. Anything else raises the usual argument error.
Table* checkedTable(lua_State* L, int narg) {
    TV_ASSERT(narg >= 1);
    const TValue* o = narg <= L->top - L->base ? L->base + (narg - 1) : &kNilObject;
    if (!ttistable(o)) luaL_checktype(L, narg, LUA_TTABLE);
    return hvalue(o);
}

int checkedSize(lua_State* L, int t) { return getn(L, checkedTable(L, t)); }

// t[i] = v, copying v first: making room for the key may move the table's parts.
void storeAt(lua_State* L, Table* t, int i, const TValue* v) {
    TValue copy = *v;
    setobj(setnum(L, t, i), &copy);
}

// t[i + 1] = t[i] for i from last down to first, or t[i] = t[i + 1] for i from first up to
// last: a block move when every index is in the array part.
void shiftUp(lua_State* L, Table* t, int first, int last) {
    if (first > last) return;
    if (first >= 1 && last + 1 <= t->sizearray) {
        std::memmove(&t->array[first], &t->array[first - 1], static_cast<size_t>(last - first + 1) * sizeof(TValue));
        return;
    }
    for (int i = last; i >= first; i--) storeAt(L, t, i + 1, getnum(t, i));
}

void shiftDown(lua_State* L, Table* t, int first, int last) {
    if (first > last) return;
    if (first >= 1 && last + 1 <= t->sizearray) {
        std::memmove(&t->array[first - 1], &t->array[first], static_cast<size_t>(last - first + 1) * sizeof(TValue));
        return;
    }
    for (int i = first; i <= last; i++) storeAt(L, t, i, getnum(t, i + 1));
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
    const int n = checkedSize(L, 1);
    setnvalue(L->top, n);
    incr_top(L);
    return 1;
}

int tab_setn(lua_State* L) {
    Table* t = checkedTable(L, 1);
    setn(L, t, luaL_checkint(L, 2));
    return 0;
}

int tab_insert(lua_State* L) {
    int valueArg = lua_gettop(L);
    Table* t = checkedTable(L, 1);
    int n = getn(L, t) + 1;
    int pos;
    if (valueArg == 2) {
        pos = n;
    } else {
        pos = luaL_checkint(L, 2);
        if (pos > n) n = pos;
        valueArg = 3;
    }
    setn(L, t, n);
    shiftUp(L, t, pos, n - 1);
    storeAt(L, t, pos, indexvalue(L, valueArg));
    return 0;
}

int tab_remove(lua_State* L) {
    Table* t = checkedTable(L, 1);
    int n = getn(L, t);
    int pos = luaL_optint(L, 2, n);
    if (n <= 0) return 0;
    setn(L, t, n - 1);
    lua_rawgeti(L, 1, pos);
    shiftDown(L, t, pos, n - 1);
    storeAt(L, t, n, &kNilObject);
    return 1;
}

// The text of a string or number element, for joining; false for any other value (a wide
// string counts as a non-string here).
bool elementText(const TValue* o, char* number, const char** text, size_t* length) {
    if (ttisstring(o)) {
        *text = getstr(tsvalue(o));
        *length = tsvalue(o)->len;
        return true;
    }
    if (!ttisnumber(o)) return false;
    *length = static_cast<size_t>(number2str(nvalue(o), number));
    *text = number;
    return true;
}

// Joins the elements first to last: one pass checks them and adds up the length, a second
// copies them into place.
int tab_concat(lua_State* L) {
    size_t sepLength;
    const char* sep = luaL_optlstring(L, 2, "", &sepLength);
    int first = luaL_optint(L, 3, 1);
    int last = luaL_optint(L, 4, 0);
    Table* t = checkedTable(L, 1);
    if (last == 0) last = getn(L, t);
    char number[32];
    const char* text = nullptr;
    size_t length = 0;
    size_t total = 0;
    for (int i = first; i <= last; i++) {
        luaL_argcheck(L, elementText(getnum(t, i), number, &text, &length), 1, "table contains non-strings");
        total += length + (i != last ? sepLength : 0);
        if (total >= 0xFFFFFFF0u) luaL_error(L, "string size overflow");
        if (i == last) break;  // keeps i from overflowing when last is INT_MAX
    }
    gccheck(L);
    char* out = openbuffer(L, total + 1);
    size_t at = 0;
    for (int i = first; i <= last; i++) {
        elementText(getnum(t, i), number, &text, &length);
        std::memcpy(out + at, text, length);
        at += length;
        if (i == last) break;
        std::memcpy(out + at, sep, sepLength);
        at += sepLength;
    }
    setsvalue(L->top, newlstr(L, out, at));
    incr_top(L);
    return 1;
}

// ---- sort --------------------------------------------------------------------------------
// Quicksort with a median-of-three pivot; the smaller part is sorted by recursion and the
// larger one by the loop, so the C stack stays logarithmic. A comparator that is not a
// strict order could walk the scans off the range: that is caught and reported. The values
// being compared sit in three stack slots after the arguments, where the collector sees them
// whatever the comparator does to the table.

class TSorter {
public:
    TSorter(lua_State* L, Table* t, bool byFunction) : mL(L), mTable(t), mByFunction(byFunction) {}

    void Sort(int lo, int hi) {
        while (lo < hi) {
            // Order a[lo] and a[hi].
            Load(kA, lo);
            Load(kB, hi);
            if (Less(kB, kA)) Swap(lo, hi);
            if (hi - lo == 1) return;
            int mid = lo + (hi - lo) / 2;
            // Order a[mid] against both ends.
            Load(kA, mid);
            Load(kB, lo);
            if (Less(kA, kB)) {
                StorePair(mid, kB, lo, kA);
            } else {
                Load(kB, hi);
                if (Less(kB, kA)) StorePair(mid, kB, hi, kA);
            }
            if (hi - lo == 2) return;
            // The pivot a[mid] is parked at hi - 1.
            Load(kPivot, mid);
            Load(kA, hi - 1);
            StorePair(mid, kA, hi - 1, kPivot);
            int i = lo;
            int j = hi - 1;
            for (;;) {
                // Invariant: a[lo..i] <= pivot <= a[j..hi].
                while (Load(kA, ++i), Less(kA, kPivot)) {
                    if (i > hi) luaL_error(mL, "invalid order function for sorting");
                }
                while (Load(kB, --j), Less(kPivot, kB)) {
                    if (j < lo) luaL_error(mL, "invalid order function for sorting");
                }
                if (j < i) break;
                StorePair(i, kB, j, kA);
            }
            // Put the pivot into its final place i.
            Load(kA, hi - 1);
            Load(kB, i);
            StorePair(hi - 1, kB, i, kA);
            if (i - lo < hi - i) {
                Sort(lo, i - 1);
                lo = i + 1;
            } else {
                Sort(i + 1, hi);
                hi = i - 1;
            }
        }
    }

private:
    // Stack slots of the scratch values: the pivot, and the two elements at hand.
    static constexpr int kPivot = 3, kA = 4, kB = 5;

    TValue* Slot(int index) { return mL->base + (index - 1); }
    void Load(int slot, int i) { setobj(Slot(slot), getnum(mTable, i)); }
    void Store(int i, int slot) { storeAt(mL, mTable, i, Slot(slot)); }
    void StorePair(int i, int slotForI, int j, int slotForJ) {
        Store(i, slotForI);
        Store(j, slotForJ);
    }
    // a[i] and a[j] are loaded into kA and kB: exchange them.
    void Swap(int i, int j) { StorePair(i, kB, j, kA); }

    bool Less(int a, int b) {
        if (!mByFunction) {
            const TValue* x = Slot(a);
            const TValue* y = Slot(b);
            if (ttisnumber(x) && ttisnumber(y)) return nvalue(x) < nvalue(y);
            return lessthan(mL, x, y);
        }
        checkstack(mL, 3);
        TValue* f = mL->top;
        setobj(f, Slot(2));
        setobj(f + 1, Slot(a));
        setobj(f + 2, Slot(b));
        mL->top += 3;
        call(mL, f, 1);
        bool r = !l_isfalse(mL->top - 1);
        mL->top--;
        return r;
    }

    lua_State* mL;
    Table* mTable;
    bool mByFunction;
};

int tab_sort(lua_State* L) {
    Table* t = checkedTable(L, 1);
    int n = getn(L, t);
    luaL_checkstack(L, 40, "");
    if (!lua_isnoneornil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_settop(L, 5);  // the comparator, then the scratch slots
    TSorter(L, t, !lua_isnil(L, 2)).Sort(1, n);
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
