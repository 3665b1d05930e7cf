#pragma once
// Messages travel into scripts as references: full userdata holding the message pointer,
// with the registry metatable "qmMessageMetatable" (fields "type" and "name"). The collector
// deletes the message as it frees a reference nothing reaches any more, in the middle of a
// collection: a message's destructor must not use a script state. A message a script posts is
// copied into a TLuaMessageWrapper, which keeps the script's message alive until the wrapper
// goes (a reference to one is deleted by the metatable's finalizer instead).
//
// Only messages carry that metatable, so a value is taken for a message only when it has it:
// nothing else a script passes is ever read as a TMessage.

#include "script/LuaObjectWrapper.h"
#include "script/ScriptBinding.h"
#include "script/lua/lua.h"
#include "ui/TMessage.h"

inline constexpr const char kMessageMetatable[] = "qmMessageMetatable";

// Defines registry["qmMessageMetatable"] on the state.
void RegisterMessageMetatable(lua_State* state);
// Pushes a reference to the message; the script's collector owns the message from then on.
void PushWindowRef(lua_State* state, TMessage* message);
// The same for a message that is known to be no TLuaMessageWrapper (the caller has looked).
void PushOwnedMessageRef(lua_State* state, TMessage* message);
// The pointer a reference (or light userdata) at that position holds; null for nil and other
// types. It says nothing about what the pointer points to.
void* OptWindowRefArg(lua_State* state, int position);
// The message referenced at that position, null unless the value is a message reference.
TMessage* ToMessageRef(lua_State* state, int position);

// Anchors the script value of a posted message.
class TLuaMessage : public TLuaObjectWrapper {
public:
    using TLuaObjectWrapper::TLuaObjectWrapper;
};

class TLuaMessageWrapper : public TMessage {
public:
    static TClassId ClassId() { return MakeClassId(&TLuaMessageWrapper::ClassId); }

    // Takes the message reference on the stack top (popped) and copies its type, name and
    // target; a value that is no message reference gives a message of type 0.
    explicit TLuaMessageWrapper(lua_State* state);
    bool IsKindOf(TClassId id) const override { return id == ClassId() || TMessage::IsKindOf(id); }

    // The script's message value, as the script made it.
    void PushScriptValue() const { mScriptValue.Push(); }
    // The message the script value refers to.
    TMessage* GetReferencedMessage() const;

private:
    TLuaMessage mScriptValue;
};

// Message references as results of bound functions.
template <>
struct TScriptResult<TMessage*> {
    static void Push(lua_State* state, TMessage* message) { PushWindowRef(state, message); }
};
