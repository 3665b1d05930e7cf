#pragma once
// Engine functions bound into scripts. Each binding is a global C closure whose one upvalue
// is a full userdata holding what to call: the object pointer and the member function, or
// the plain function pointer, each stored at its real size. The closure's C function is a
// thunk made for the signature: it reads the arguments from stack positions 1, 2, ... in
// declared order, calls, and pushes at most one result.
//
// Argument and result kinds are the specialisations of TScriptArg and TScriptResult below;
// other subsystems add their own (message references) the same way.

#include <cstring>
#include <type_traits>
#include <utility>

#include "core/TString.h"
#include "script/lua/lauxlib.h"
#include "script/lua/lua.h"

class TLuaTable;

// The argument at `position` as an engine string; empty when it is neither string nor number.
TString GetStringArg(lua_State* state, int position);
void PushStringResult(lua_State* state, TString text);
// The argument at `position` anchored in a new wrapper owned by the running script (see
// TLuaTable::OwnByScript); never null, and one over a non-table reads as empty.
TLuaTable* GetTableArg(lua_State* state, int position);

template <class T, class Enable = void>
struct TScriptArg;

// Integers and bytes: the number truncated toward zero, clamped to the type's width first so
// that a huge number or NaN from a script stays defined.
template <class T>
struct TScriptArg<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static T Get(lua_State* state, int position) {
        lua_Number n = lua_tonumber(state, position);
        if constexpr (sizeof(T) > sizeof(int)) return static_cast<T>(luaL_numbertolong(n));
        return static_cast<T>(luaL_numbertoint(n));
    }
};

template <class T>
struct TScriptArg<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static T Get(lua_State* state, int position) { return static_cast<T>(lua_tonumber(state, position)); }
};

template <>
struct TScriptArg<bool> {
    static bool Get(lua_State* state, int position) { return lua_toboolean(state, position) != 0; }
};

template <>
struct TScriptArg<TString> {
    static TString Get(lua_State* state, int position) { return GetStringArg(state, position); }
};

template <>
struct TScriptArg<TLuaTable*> {
    static TLuaTable* Get(lua_State* state, int position) { return GetTableArg(state, position); }
};

template <class T, class Enable = void>
struct TScriptResult;

template <class T>
struct TScriptResult<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static void Push(lua_State* state, T value) { lua_pushnumber(state, static_cast<lua_Number>(value)); }
};

template <>
struct TScriptResult<bool> {
    static void Push(lua_State* state, bool value) { lua_pushboolean(state, value ? 1 : 0); }
};

template <>
struct TScriptResult<TString> {
    static void Push(lua_State* state, TString value) { PushStringResult(state, std::move(value)); }
};

namespace script_binding {

template <class T>
using Plain = std::remove_cv_t<std::remove_reference_t<T>>;

// Reads the arguments, makes the call and pushes its result; returns the result count.
template <class R, class... Args, class Callee, std::size_t... I>
int CallWithArgs(lua_State* state, Callee&& callee, std::index_sequence<I...>) {
    if constexpr (std::is_void_v<R>) {
        callee(TScriptArg<Plain<Args>>::Get(state, static_cast<int>(I) + 1)...);
        return 0;
    } else {
        TScriptResult<Plain<R>>::Push(state, callee(TScriptArg<Plain<Args>>::Get(state, static_cast<int>(I) + 1)...));
        return 1;
    }
}

// The record stored in the upvalue, copied out byte for byte.
template <class Record>
Record ReadRecord(lua_State* state) {
    Record record;
    std::memcpy(&record, lua_touserdataupvalue(state, 1), sizeof record);
    return record;
}

template <class Record>
void SetGlobalClosure(lua_State* state, const char* name, const Record& record, lua_CFunction thunk) {
    static_assert(std::is_trivially_copyable_v<Record>);
    lua_pushstring(state, name);
    std::memcpy(lua_newuserdata(state, sizeof record), &record, sizeof record);
    lua_pushcclosure(state, thunk, 1);
    lua_settable(state, LUA_GLOBALSINDEX);
}

template <class R, class... Args>
struct TFunctionThunk {
    using Function = R (*)(Args...);
    static int Call(lua_State* state) {
        Function fn = ReadRecord<Function>(state);
        return CallWithArgs<R, Args...>(state, fn, std::index_sequence_for<Args...>{});
    }
};

template <class T, class Method, class R, class... Args>
struct TMethodThunk {
    struct Record {
        T* object;
        Method method;
    };
    static int Call(lua_State* state) {
        Record record = ReadRecord<Record>(state);
        auto callee = [&record](auto&&... args) -> R {
            return (record.object->*record.method)(std::forward<decltype(args)>(args)...);
        };
        return CallWithArgs<R, Args...>(state, callee, std::index_sequence_for<Args...>{});
    }
};

// A raw method reads the stack itself and returns its result count.
template <class T>
struct TRawMethodThunk {
    struct Record {
        T* object;
        int (T::*method)(lua_State*);
    };
    static int Call(lua_State* state) {
        Record record = ReadRecord<Record>(state);
        return (record.object->*record.method)(state);
    }
};

}  // namespace script_binding

// Defines the global `name` as a binding of a free function.
template <class R, class... Args>
void RegisterFunction(lua_State* state, const char* name, R (*fn)(Args...)) {
    script_binding::SetGlobalClosure(state, name, fn, &script_binding::TFunctionThunk<R, Args...>::Call);
}

// Defines the global `name` as a binding of a member function of `object` (not owned: it
// must outlive the state or the global).
template <class T, class R, class... Args>
void RegisterMethod(lua_State* state, const char* name, T* object, R (T::*method)(Args...)) {
    using Thunk = script_binding::TMethodThunk<T, R (T::*)(Args...), R, Args...>;
    script_binding::SetGlobalClosure(state, name, typename Thunk::Record{object, method}, &Thunk::Call);
}

template <class T, class R, class... Args>
void RegisterMethod(lua_State* state, const char* name, T* object, R (T::*method)(Args...) const) {
    using Thunk = script_binding::TMethodThunk<T, R (T::*)(Args...) const, R, Args...>;
    script_binding::SetGlobalClosure(state, name, typename Thunk::Record{object, method}, &Thunk::Call);
}

template <class T>
void RegisterRawMethod(lua_State* state, const char* name, T* object, int (T::*method)(lua_State*)) {
    using Thunk = script_binding::TRawMethodThunk<T>;
    script_binding::SetGlobalClosure(state, name, typename Thunk::Record{object, method}, &Thunk::Call);
}
