#include "ui/MessageGlue.h"

#include "core/Assert.h"
#include "script/LuaObjectWrapper.h"

namespace {

// The metatable is also kept under this address: every message pushed fetches it, and a light
// key costs no string hashing.
const char kMetatableKey = 0;

void PushMetatable(lua_State* state) {
    lua_pushlightuserdata(state, const_cast<char*>(&kMetatableKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
}

void DeleteMessage(void* message) { delete static_cast<TMessage*>(message); }

// Only a message reference has the handler (scripts cannot reach the metatable), and only a
// reference to a script message's copy calls it (see PushWindowRef).
int CollectMessage(lua_State* state) {
    if (lua_type(state, 1) == LUA_TUSERDATA) delete static_cast<TMessage*>(lua_touserdata(state, 1));
    return 0;
}

// Its upvalues are the message metatable, so telling a reference to a script message's copy
// needs no registry lookup (a reference that owns its message is told by its kind alone), and
// the interned keys "type" and "name", so a key is told by identity: every field read of a
// message comes here.
int IndexMessage(lua_State* state) {
    auto* message = static_cast<const TMessage*>(lua_toownedref(state, 1, &DeleteMessage));
    if (!message) {
        if (lua_type(state, 1) != LUA_TUSERDATA || !lua_getmetatable(state, 1)) return 0;
        const bool isMessage = lua_rawequal(state, -1, lua_upvalueindex(1)) != 0;
        lua_pop(state, 1);
        if (!isMessage) return 0;
        message = static_cast<const TMessage*>(lua_touserdata(state, 1));
    }
    if (lua_rawequal(state, 2, lua_upvalueindex(2)))
        lua_pushnumber(state, message->GetType());
    else if (lua_rawequal(state, 2, lua_upvalueindex(3)))
        lua_pushstring(state, message->GetName().CStr());
    else
        lua_pushnil(state);
    return 1;
}

void SetField(lua_State* state, const char* name, lua_CFunction function) {
    lua_pushstring(state, name);
    lua_pushcfunction(state, function);
    lua_rawset(state, -3);
}

}  // namespace

void RegisterMessageMetatable(lua_State* state) {
    TLuaStackGuard guard(state);
    lua_pushstring(state, kMessageMetatable);
    lua_newtable(state);
    SetField(state, "__gc", &CollectMessage);
    lua_pushstring(state, "__index");
    lua_pushvalue(state, -2);
    lua_pushstring(state, "type");
    lua_pushstring(state, "name");
    lua_pushcclosure(state, &IndexMessage, 3);
    lua_rawset(state, -3);
    // Scripts cannot reach the collection handler through getmetatable (calling it by hand
    // would delete a message twice).
    lua_pushstring(state, "__metatable");
    lua_pushstring(state, "message");
    lua_rawset(state, -3);
    lua_pushlightuserdata(state, const_cast<char*>(&kMetatableKey));
    lua_pushvalue(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
    // References that own their messages get it as they are made.
    lua_pushvalue(state, -1);
    lua_setrefkind(state, &DeleteMessage);
    lua_rawset(state, LUA_REGISTRYINDEX);
}

void PushWindowRef(lua_State* state, TMessage* message) {
    // The collector deletes the message as it frees the reference, with no finalizer to call:
    // a script is handed one for every message it waits for. The copy of a script's message
    // lets go of a script value as it goes, which only a finalizer may do.
    if (!MessageCast<TLuaMessageWrapper>(message)) {
        PushOwnedMessageRef(state, message);
        return;
    }
    lua_pushwindowref(state, message);
    PushMetatable(state);
    lua_setmetatable(state, -2);
}

void PushOwnedMessageRef(lua_State* state, TMessage* message) {
    TV_ASSERT(!MessageCast<TLuaMessageWrapper>(message));
    lua_pushownedref(state, message, &DeleteMessage);
}

void* OptWindowRefArg(lua_State* state, int position) {
    if (lua_isnoneornil(state, position)) return nullptr;
    return lua_touserdata(state, position);
}

TMessage* ToMessageRef(lua_State* state, int position) {
    if (void* message = lua_toownedref(state, position, &DeleteMessage)) return static_cast<TMessage*>(message);
    if (lua_type(state, position) != LUA_TUSERDATA || !lua_getmetatable(state, position)) return nullptr;
    PushMetatable(state);
    const bool isMessage = lua_rawequal(state, -1, -2) != 0;
    lua_pop(state, 2);
    return isMessage ? static_cast<TMessage*>(OptWindowRefArg(state, position)) : nullptr;
}

TLuaMessageWrapper::TLuaMessageWrapper(lua_State* state) : TMessage(0, "", nullptr), mScriptValue(state) {
    if (TMessage* message = GetReferencedMessage())
        Assign(message->GetType(), message->GetName(), message->GetWindow());
}

TMessage* TLuaMessageWrapper::GetReferencedMessage() const {
    lua_State* state = mScriptValue.GetState();
    mScriptValue.Push();
    TMessage* message = ToMessageRef(state, -1);
    lua_pop(state, 1);
    return message;
}
