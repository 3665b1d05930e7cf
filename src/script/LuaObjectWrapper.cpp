/*
 * Anchors script values in the registry for engine objects, and calls anchored functions under an
 * error handler.
 */
#include "script/LuaObjectWrapper.h"

#include "script/HostCall.h"
#include "script/ScriptErrors.h"

TLuaObjectWrapper::TLuaObjectWrapper(lua_State* state) : mState(state) {
    lua_pushlightuserdata(mState, this);
    // Moves the key below the value, the order lua_rawset expects; it then pops both.
    lua_insert(mState, -2);
    lua_rawset(mState, LUA_REGISTRYINDEX);
}

TLuaObjectWrapper::~TLuaObjectWrapper() {
    lua_pushlightuserdata(mState, this);
    lua_pushnil(mState);
    lua_rawset(mState, LUA_REGISTRYINDEX);
}

void TLuaObjectWrapper::Push() const {
    lua_pushlightuserdata(mState, const_cast<TLuaObjectWrapper*>(this));
    lua_rawget(mState, LUA_REGISTRYINDEX);
}

int TLuaFunction::Call() {
    TLuaStackGuard guard(mState);
    PushAlertHandler(mState);
    // An absolute index, still valid once the function is pushed above the handler.
    int handler = lua_gettop(mState);
    Push();
    if (!lua_isfunction(mState, -1)) return 0;
    THostCall call;
    return lua_pcall(mState, 0, 1, handler);
}

TLuaThread::TLuaThread(lua_State* state) {
    mThreadState = lua_newthread(state);
    // Anchoring pops the thread from the parent's stack, leaving the registry entry to keep it
    // alive.
    mAnchor = new TLuaObjectWrapper(state);
}

TLuaThread::~TLuaThread() { delete mAnchor; }
