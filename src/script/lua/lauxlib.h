// The auxiliary library: the helpers every C library of the script language is written with
// (argument checking, error messages with positions, registry references, string buffers,
// loading chunks from files and memory). Everything here is built on the public interface
// in lua.h only.
#ifndef TESSAVALE_SCRIPT_LUA_LAUXLIB_H
#define TESSAVALE_SCRIPT_LUA_LAUXLIB_H

#include "script/lua/lua.h"

#include <cstddef>

// One entry of a library's function list; the list ends with {NULL, NULL}.
struct luaL_reg {
    const char* name;
    lua_CFunction func;
};
typedef struct luaL_reg luaL_reg;

// Stores the functions of l into the global table libname (created when missing), or into the
// table on the stack below the nup upvalues when libname is NULL. Each function gets the nup
// values above the table as upvalues; they are popped and the table is left on the stack.
void luaL_openlib(lua_State* L, const char* libname, const luaL_reg* l, int nup);

// Pushes field e of the metatable of obj and returns 1; returns 0 and pushes nothing when the
// object has no metatable or the field is nil.
int luaL_getmetafield(lua_State* L, int obj, const char* e);
// Calls the metamethod e of obj with obj as its argument, leaving one result; returns 0 and
// pushes nothing when there is no such metamethod.
int luaL_callmeta(lua_State* L, int obj, const char* e);

int luaL_typerror(lua_State* L, int narg, const char* tname);
int luaL_argerror(lua_State* L, int numarg, const char* extramsg);
const char* luaL_checklstring(lua_State* L, int numArg, size_t* l);
const char* luaL_optlstring(lua_State* L, int numArg, const char* def, size_t* l);
lua_Number luaL_checknumber(lua_State* L, int numArg);
lua_Number luaL_optnumber(lua_State* L, int nArg, lua_Number def);

void luaL_checkstack(lua_State* L, int sz, const char* msg);
void luaL_checktype(lua_State* L, int narg, int t);
void luaL_checkany(lua_State* L, int narg);

// Metatables kept in the registry under a type name, for typed userdata.
int luaL_newmetatable(lua_State* L, const char* tname);
void luaL_getmetatable(lua_State* L, const char* tname);
// The userdata at ud when its metatable is the one registered as tname, else NULL.
void* luaL_checkudata(lua_State* L, int ud, const char* tname);

// Pushes "chunk:line: " for the function running at the given level, or "" when unknown.
void luaL_where(lua_State* L, int lvl);
// Raises a formatted error (the formats of lua_pushfstring) prefixed with the caller's position.
int luaL_error(lua_State* L, const char* fmt, ...);

// Index of st in the NULL-terminated list lst, or -1.
int luaL_findstring(const char* st, const char* const lst[]);

// References: a value popped from the stack is stored in table t under a fresh integer key.
#define LUA_NOREF (-2)
#define LUA_REFNIL (-1)
int luaL_ref(lua_State* L, int t);
void luaL_unref(lua_State* L, int t, int ref);

// The size of an array: its field "n" when that is a number, else the size recorded by
// luaL_setn, else the count of elements before the first nil.
int luaL_getn(lua_State* L, int t);
void luaL_setn(lua_State* L, int t, int n);

// Loads a file by its logical name through the engine's file layer (core/File.h); the chunk
// is named "@" followed by the name. Text is read in text mode, a binary chunk or UTF-16
// source (any first byte that is neither space nor printable) with its bytes untouched. A file
// that cannot be read gives "cannot read <name>: <reason>" and LUA_ERRFILE.
int luaL_loadfile(lua_State* L, const char* filename);
// For the command-line tools: file names given to luaL_loadfile are disk paths, not logical
// names. The engine never sets this, so its scripts reach only what the file layer maps.
void luaL_usediskpaths(int on);
int luaL_loadbuffer(lua_State* L, const char* buff, size_t sz, const char* name);

// A number argument as an int, clamped to the int range (NaN gives 0), so that a huge or
// undefined number from a script can never become undefined behaviour in C.
int luaL_numbertoint(lua_Number n);
long luaL_numbertolong(lua_Number n);

#define luaL_argcheck(L, cond, numarg, extramsg) \
    if (!(cond)) luaL_argerror(L, numarg, extramsg)
#define luaL_checkstring(L, n) (luaL_checklstring(L, (n), NULL))
#define luaL_optstring(L, n, d) (luaL_optlstring(L, (n), (d), NULL))
#define luaL_checkint(L, n) (luaL_numbertoint(luaL_checknumber(L, (n))))
#define luaL_checklong(L, n) (luaL_numbertolong(luaL_checknumber(L, (n))))
#define luaL_optint(L, n, d) (luaL_numbertoint(luaL_optnumber(L, (n), (lua_Number)(d))))
#define luaL_optlong(L, n, d) (luaL_numbertolong(luaL_optnumber(L, (n), (lua_Number)(d))))

// String buffers: text is collected in the inline area and moved to the stack in pieces, so
// arbitrarily long results need no C allocation. While a buffer is in use the stack above its
// start belongs to it; a value added with luaL_addvalue must be on the top.
#define LUAL_BUFFERSIZE 512

struct luaL_Buffer {
    char* p;   // next free byte of buffer
    int lvl;   // pieces already pushed on the stack
    int wide;  // nonzero: the bytes are 16-bit units, two bytes each, and pieces are wide strings
    lua_State* L;
    char buffer[LUAL_BUFFERSIZE];
};
typedef struct luaL_Buffer luaL_Buffer;

#define luaL_putchar(B, c) \
    ((void)((B)->p < ((B)->buffer + LUAL_BUFFERSIZE) || luaL_prepbuffer(B)), (*(B)->p++ = (char)(c)))
#define luaL_addsize(B, n) ((B)->p += (n))

// A narrow buffer; luaL_wbuffinit (lauxlib_dialect.h) starts a wide one.
void luaL_buffinit(lua_State* L, luaL_Buffer* B);
// Room for LUAL_BUFFERSIZE bytes; write into it and commit with luaL_addsize.
char* luaL_prepbuffer(luaL_Buffer* B);
void luaL_addlstring(luaL_Buffer* B, const char* s, size_t l);
void luaL_addstring(luaL_Buffer* B, const char* s);
void luaL_addvalue(luaL_Buffer* B);
void luaL_pushresult(luaL_Buffer* B);

// Load and run a chunk in one go; an error is passed to the global _ALERT when that is a
// function, else written to stderr, and its status returned.
int lua_dofile(lua_State* L, const char* filename);
int lua_dostring(lua_State* L, const char* str);
int lua_dobuffer(lua_State* L, const char* buff, size_t sz, const char* n);

// Older names for registry references.
#define lua_ref(L, lock) \
    ((lock) ? luaL_ref(L, LUA_REGISTRYINDEX) : (lua_pushstring(L, "unlocked references are obsolete"), lua_error(L), 0))
#define lua_unref(L, ref) luaL_unref(L, LUA_REGISTRYINDEX, (ref))
#define lua_getref(L, ref) lua_rawgeti(L, LUA_REGISTRYINDEX, ref)

#endif
