// The public C interface of the script language. Everything a host or a library needs to
// talk to the interpreter goes through these functions; the interpreter's internals stay
// behind them. Functions that can raise a script error do so only when called from inside a
// protected call (lua_pcall, lua_cpcall, or a C function run by the interpreter); outside one
// the panic function is called and the state is left in a usable shape.
#ifndef TESSAVALE_SCRIPT_LUA_LUA_H
#define TESSAVALE_SCRIPT_LUA_LUA_H

#include <cstdarg>
#include <cstddef>

#define LUA_VERSION "Lua 5.0.2"
#define LUA_COPYRIGHT "Tessavale script interpreter"
#define LUA_AUTHORS "the Tessavale developers"

// The first byte of a precompiled chunk; lua_load tells binary from source by it.
#define LUA_SIGNATURE "\033Lua"

// Option for lua_call/lua_pcall: keep every result the callee returns.
#define LUA_MULTRET (-1)

// Pseudo-indices: addresses that are not stack slots.
#define LUA_REGISTRYINDEX (-10000)
#define LUA_GLOBALSINDEX (-10001)
#define lua_upvalueindex(i) (LUA_GLOBALSINDEX - (i))
// Read access to the registry's integer keys: index LUA_REGISTRYINTINDEX - n is registry[n].
#define LUA_REGISTRYINTINDEX (-40000)
#define lua_registryintindex(n) (LUA_REGISTRYINTINDEX - (n))

// Status codes of lua_pcall, lua_load, lua_resume.
#define LUA_ERRRUN 1
#define LUA_ERRFILE 2
#define LUA_ERRSYNTAX 3
#define LUA_ERRMEM 4
#define LUA_ERRERR 5

struct lua_State;
typedef struct lua_State lua_State;

typedef int (*lua_CFunction)(lua_State* L);

// Feeds lua_load: returns the next piece of the chunk and its size, or NULL / size 0 at the end.
typedef const char* (*lua_Chunkreader)(lua_State* L, void* ud, size_t* size);
// Receives lua_dump's output piece by piece; a non-zero return stops the dump.
typedef int (*lua_Chunkwriter)(lua_State* L, const void* p, size_t size, void* ud);
typedef lua_Chunkreader lua_Reader;
typedef lua_Chunkwriter lua_Writer;

// Basic value types.
#define LUA_TNONE (-1)
#define LUA_TNIL 0
#define LUA_TBOOLEAN 1
#define LUA_TLIGHTUSERDATA 2
#define LUA_TNUMBER 3
#define LUA_TSTRING 4
#define LUA_TTABLE 5
#define LUA_TFUNCTION 6
#define LUA_TUSERDATA 7
#define LUA_TTHREAD 8
#define LUA_TWSTRING 9

// Free slots a C function may use without calling lua_checkstack.
#define LUA_MINSTACK 20

typedef double lua_Number;
// A unit of a wide string: 16 bits of UTF-16 text.
typedef char16_t lua_WChar;

// State handling.
lua_State* lua_open(void);
// A state like lua_open's whose small blocks come from one pool with the other states opened
// this way on the calling thread, so that what one of them frees another reuses: for many
// small states alive at once. Each still counts its own bytes for its collector. Such a state
// must be used and closed only on the thread that opened it.
lua_State* lua_openshared(void);
void lua_close(lua_State* L);
lua_State* lua_newthread(lua_State* L);
lua_CFunction lua_atpanic(lua_State* L, lua_CFunction panicf);

// Stack manipulation.
int lua_gettop(lua_State* L);
void lua_settop(lua_State* L, int idx);
void lua_pushvalue(lua_State* L, int idx);
void lua_remove(lua_State* L, int idx);
void lua_insert(lua_State* L, int idx);
void lua_replace(lua_State* L, int idx);
int lua_checkstack(lua_State* L, int extra);
void lua_xmove(lua_State* from, lua_State* to, int n);

// Access (stack to C).
int lua_isnumber(lua_State* L, int idx);
int lua_isstring(lua_State* L, int idx);
int lua_iscfunction(lua_State* L, int idx);
int lua_isuserdata(lua_State* L, int idx);
int lua_type(lua_State* L, int idx);
const char* lua_typename(lua_State* L, int tp);

int lua_equal(lua_State* L, int idx1, int idx2);
int lua_rawequal(lua_State* L, int idx1, int idx2);
int lua_lessthan(lua_State* L, int idx1, int idx2);

lua_Number lua_tonumber(lua_State* L, int idx);
int lua_toboolean(lua_State* L, int idx);
const char* lua_tostring(lua_State* L, int idx);  // NULL for a wide string
// The units of a wide string (a number is converted in place first), NULL otherwise.
const lua_WChar* lua_towstring(lua_State* L, int idx);
size_t lua_strlen(lua_State* L, int idx);  // in units for a wide string
lua_CFunction lua_tocfunction(lua_State* L, int idx);
// A reference (lua_pushwindowref) gives the pointer it holds.
void* lua_touserdata(lua_State* L, int idx);
// lua_touserdata(L, lua_upvalueindex(n)) of the running C closure, read with no index to
// decode: every binding reads its record so on every call.
void* lua_touserdataupvalue(lua_State* L, int n);
lua_State* lua_tothread(lua_State* L, int idx);
const void* lua_topointer(lua_State* L, int idx);

// Push functions (C to stack).
void lua_pushnil(lua_State* L);
void lua_pushnumber(lua_State* L, lua_Number n);
void lua_pushlstring(lua_State* L, const char* s, size_t len);
void lua_pushstring(lua_State* L, const char* s);
// Formats with %s (C string), %d (int), %f (lua_Number), %c (int as a byte) and %%.
const char* lua_pushvfstring(lua_State* L, const char* fmt, va_list argp);
const char* lua_pushfstring(lua_State* L, const char* fmt, ...);
void lua_pushcclosure(lua_State* L, lua_CFunction fn, int n);
void lua_pushboolean(lua_State* L, int b);
void lua_pushlightuserdata(lua_State* L, void* p);
void lua_pushlwstring(lua_State* L, const lua_WChar* s, size_t len);
void lua_pushwstring(lua_State* L, const lua_WChar* s);  // zero-terminated; NULL pushes nil
// A full userdata that refers to an engine object: lua_touserdata returns p.
void lua_pushwindowref(lua_State* L, void* p);
// The same for an object the reference owns: the collector calls release(p) when it frees
// the userdata (or the state closes), instead of a finalizer; a "__gc" of its metatable is not
// called. release runs in the middle of a collection: it must not use the state. The reference
// gets the metatable of its kind (below), or the one every new userdata gets.
typedef void (*lua_Release)(void* p);
void lua_pushownedref(lua_State* L, void* p, lua_Release release);
// The references owned through release form a kind: the table on the stack top (popped)
// becomes the metatable each new one of them gets. A state has room for four kinds; 0 when
// there is none left (the table is popped all the same).
int lua_setrefkind(lua_State* L, lua_Release release);
// The object of a reference owned through release; NULL for every other value. It tells a
// kind of reference by itself, with no metatable to fetch and compare.
void* lua_toownedref(lua_State* L, int idx, lua_Release release);

// Get functions (script to stack).
void lua_gettable(lua_State* L, int idx);
// 1 when the value at idx is a table whose missing fields read as nil with no "__index" to
// run: a read of it then has no effect a script could see, and a caller that drops the value
// may leave the read out.
int lua_readsraw(lua_State* L, int idx);
void lua_rawget(lua_State* L, int idx);
void lua_rawgeti(lua_State* L, int idx, int n);
void lua_newtable(lua_State* L);
void* lua_newuserdata(lua_State* L, size_t size);
int lua_getmetatable(lua_State* L, int objindex);
void lua_getfenv(lua_State* L, int idx);
// The table shared by every value of a type: its fields are the fields of values that are
// neither tables nor userdata, and new tables and userdata start with it as metatable.
void lua_pushtypemetatable(lua_State* L, int tag);
// Pops a value; a table becomes the type table of the tag.
void lua_settypemetatable(lua_State* L, int tag);
// The table's field "n" when it is a number, else its largest numeric key in use.
int lua_tablelength(lua_State* L, int idx);

// Set functions (stack to script).
void lua_settable(lua_State* L, int idx);
void lua_rawset(lua_State* L, int idx);
void lua_rawseti(lua_State* L, int idx, int n);
int lua_setmetatable(lua_State* L, int objindex);
int lua_setfenv(lua_State* L, int idx);

// Calls, loading and dumping.
void lua_call(lua_State* L, int nargs, int nresults);
int lua_pcall(lua_State* L, int nargs, int nresults, int errfunc);
int lua_cpcall(lua_State* L, lua_CFunction func, void* ud);
int lua_load(lua_State* L, lua_Chunkreader reader, void* data, const char* chunkname);
int lua_dump(lua_State* L, lua_Chunkwriter writer, void* data);

// Coroutines. A C function yields with `return lua_yield(L, nresults);`.
int lua_yield(lua_State* L, int nresults);
int lua_resume(lua_State* L, int narg);
// 1 when the state is a coroutine suspended in a yield (the next lua_resume continues it).
int lua_isyielded(lua_State* L);
// 1 when a C function running in the state may yield now: the state is a coroutine being
// resumed and no call in between (a pcall, a metamethod, a call from C) forbids it.
int lua_canyield(lua_State* L);

// Garbage collection; counts are in kilobytes. A threshold of 0 collects at once.
int lua_getgcthreshold(lua_State* L);
int lua_getgccount(lua_State* L);
void lua_setgcthreshold(lua_State* L, int newthreshold);

// Miscellaneous.
const char* lua_version(void);
int lua_error(lua_State* L);
int lua_next(lua_State* L, int idx);
void lua_concat(lua_State* L, int n);
int lua_pushupvalues(lua_State* L);

// Convenience macros.
#define lua_boxpointer(L, u) (*(void**)(lua_newuserdata(L, sizeof(void*))) = (u))
#define lua_unboxpointer(L, i) (*(void**)(lua_touserdata(L, i)))
#define lua_pop(L, n) lua_settop(L, -(n)-1)
#define lua_register(L, n, f) (lua_pushstring(L, n), lua_pushcfunction(L, f), lua_settable(L, LUA_GLOBALSINDEX))
#define lua_pushcfunction(L, f) lua_pushcclosure(L, f, 0)
#define lua_isfunction(L, n) (lua_type(L, (n)) == LUA_TFUNCTION)
#define lua_istable(L, n) (lua_type(L, (n)) == LUA_TTABLE)
#define lua_islightuserdata(L, n) (lua_type(L, (n)) == LUA_TLIGHTUSERDATA)
#define lua_isnil(L, n) (lua_type(L, (n)) == LUA_TNIL)
#define lua_isboolean(L, n) (lua_type(L, (n)) == LUA_TBOOLEAN)
#define lua_isnone(L, n) (lua_type(L, (n)) == LUA_TNONE)
#define lua_isnoneornil(L, n) (lua_type(L, (n)) <= 0)
#define lua_pushliteral(L, s) lua_pushlstring(L, "" s, (sizeof(s) / sizeof(char)) - 1)
#define lua_getregistry(L) lua_pushvalue(L, LUA_REGISTRYINDEX)

// Stack inspection, enough for error positions and tracebacks.
#define LUA_IDSIZE 60

struct lua_Debug {
    int event;
    const char* name;            // (n) the name the function was called by, or NULL
    const char* namewhat;        // (n) "global", "local", "field", "method", "upvalue" or ""
    const char* what;            // (S) "Lua", "C", "main" or "tail"
    const char* source;          // (S) the chunk name
    int currentline;             // (l) the line being run, -1 when unknown
    int nups;                    // (u) number of upvalues
    int linedefined;             // (S) the line where the function was defined
    char short_src[LUA_IDSIZE];  // (S) a printable form of source
    int i_ci;                    // private: which call this record describes
};
typedef struct lua_Debug lua_Debug;

// Hooks: only the count event is offered. A count hook is called after every `count'
// instructions the state runs (a new thread inherits it); it may raise an error to stop the
// script, which is how a host bounds the work of code it does not trust. Mask 0 removes it.
#define LUA_HOOKCOUNT 3
#define LUA_MASKCOUNT (1 << LUA_HOOKCOUNT)
typedef void (*lua_Hook)(lua_State* L, lua_Debug* ar);
int lua_sethook(lua_State* L, lua_Hook func, int mask, int count);

// Fills ar for the function running at the given level (0 = the current one); returns 0 when
// there is no such level.
int lua_getstack(lua_State* L, int level, lua_Debug* ar);
// Fills the fields of ar asked for by the letters of what ("S", "l", "n", "u", "f" which
// pushes the function). A leading '>' takes the function from the stack top instead.
int lua_getinfo(lua_State* L, const char* what, lua_Debug* ar);

#endif
