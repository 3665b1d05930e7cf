// Tables: an array part for the keys 1..n and a hash part of chained nodes, placed by
// main position with collisions moved out of foreign main positions.
#ifndef TESSAVALE_SCRIPT_LUA_TABLE_H
#define TESSAVALE_SCRIPT_LUA_TABLE_H

#include "script/lua/state.h"

namespace luai {

inline int sizenode(const Table* t) { return 1 << t->lsizenode; }

// lnhash: 0 for no hash part, n > 0 for 2^(n-1) nodes.
Table* newtable(lua_State* L, int narray, int lnhash);
void freetable(lua_State* L, Table* t);

const TValue* getnum(Table* t, int key);
inline const TValue* getstr(Table* t, TString* key) {
    Node* n = &t->node[key->hash & ((1u << t->lsizenode) - 1)];
    do {
        if (n->key.tt == kTString && tsvalue(&n->key) == key) return &n->val;
        n = n->nextnode;
    } while (n != nullptr);
    return &kNilObject;
}
const TValue* get(Table* t, const TValue* key);
// The value slot of the key, created (holding nil) when absent. Raises on a nil or NaN key.
TValue* settable(lua_State* L, Table* t, const TValue* key);
TValue* setnum(lua_State* L, Table* t, int key);
TValue* setstr(lua_State* L, Table* t, TString* key);
// The array size the table library works with: the numeric field "n", else the size setn
// recorded, else the count of elements from 1 up to the first nil.
int getn(lua_State* L, Table* t);
void setn(lua_State* L, Table* t, int n);
// Traversal: replaces the key at `key` with the next one and stores its value after it.
bool next(lua_State* L, Table* t, TValue* key);

// Fast path for the virtual machine: integer keys inside the array part.
inline const TValue* getint_fast(Table* t, double n) {
    // The range test comes first: converting a double outside int's range is undefined.
    if (!(n >= 1 && n <= static_cast<double>(t->sizearray))) return nullptr;
    int k = static_cast<int>(n);
    if (static_cast<double>(k) == n) return &t->array[k - 1];
    return nullptr;
}

// The integer value of a number, when it has one that fits an int.
inline bool numbertoint(double n, int* k) {
    if (!(n >= -2147483648.0 && n < 2147483648.0)) return false;
    *k = static_cast<int>(n);
    return static_cast<double>(*k) == n;
}

}  // namespace luai

#endif
