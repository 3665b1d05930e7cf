#pragma once
// Engine objects that keep a script value alive: each stores the value in the interpreter's
// registry under its own address (a light userdata key) and clears the entry when it dies,
// so the collector may take the value only once no engine object holds it.

#include "script/lua/lua.h"

class TLuaObjectWrapper {
public:
    // Anchors the value on the stack top, which is popped.
    explicit TLuaObjectWrapper(lua_State* state);
    TLuaObjectWrapper(const TLuaObjectWrapper&) = delete;
    TLuaObjectWrapper& operator=(const TLuaObjectWrapper&) = delete;
    virtual ~TLuaObjectWrapper();

    // Pushes the anchored value.
    void Push() const;
    lua_State* GetState() const { return mState; }

protected:
    lua_State* mState;
};

// An anchored script function that engine code calls later (a button's command, a posted
// function).
class TLuaFunction : public TLuaObjectWrapper {
public:
    using TLuaObjectWrapper::TLuaObjectWrapper;

    // Calls the function without arguments, with _ALERT as error handler; a value that is
    // not a function is not called (status 0). The stack is left as it was found.
    int Call();
};

// A coroutine of a state, kept alive until the thread object goes.
class TLuaThread {
public:
    explicit TLuaThread(lua_State* state);
    TLuaThread(const TLuaThread&) = delete;
    TLuaThread& operator=(const TLuaThread&) = delete;
    virtual ~TLuaThread();

    lua_State* GetState() const { return mThreadState; }

private:
    TLuaObjectWrapper* mAnchor;
    lua_State* mThreadState;
};

// Restores the stack top it found when it goes out of scope.
class TLuaStackGuard {
public:
    explicit TLuaStackGuard(lua_State* state) : mState(state), mTop(lua_gettop(state)) {}
    TLuaStackGuard(const TLuaStackGuard&) = delete;
    TLuaStackGuard& operator=(const TLuaStackGuard&) = delete;
    ~TLuaStackGuard() { lua_settop(mState, mTop); }

private:
    lua_State* mState;
    int mTop;
};
