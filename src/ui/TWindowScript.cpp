#include "ui/TWindowScript.h"

#include <memory>

#include "core/Log.h"
#include "script/LuaTable.h"
#include "script/lua/lauxlib.h"
#include "ui/DialogLibrary.h"
#include "ui/MessageGlue.h"
#include "ui/FlashMovie.h"
#include "ui/TModalWindow.h"
#include "ui/TWindowManager.h"
#include "ui/TWindowStyle.h"

namespace {

void SetGlobalNumber(lua_State* state, const char* name, double value) {
    lua_pushstring(state, name);
    lua_pushnumber(state, value);
    lua_settable(state, LUA_GLOBALSINDEX);
}

}  // namespace

TWindowScript::TWindowScript(lua_State* state) : TScript(state) {
    RegisterFunctions();
    RegisterWidgetFunctions();
    RegisterWidgetClasses();
    AddWindowClass("Window", &TWindow::Create);
    RegisterMessageMetatable(GetState());
    RunDialogLibrary(GetState());
    lua_pushstring(GetState(), "gYieldResult");
    mYieldResultKey = luaL_ref(GetState(), LUA_REGISTRYINDEX);
}

TWindowScript::~TWindowScript() {
    StopMovie();
    luaL_unref(GetState(), LUA_REGISTRYINDEX, mYieldResultKey);
}

void TWindowScript::AddWindowClass(const TString& name, TWindowFactory factory) {
    DoLuaString(
        TString::Format("function %s( table )\tCreating( '%s', table );\ttable.typename='%s';\n\treturn "
                        "function() DoWindow( table ) end end;",
                        name.CStr(), name.CStr(), name.CStr()));
    mClasses[name] = factory;
}

TWindowFactory TWindowScript::FindWindowClass(const TString& name) const {
    auto it = mClasses.find(name);
    return it == mClasses.end() ? nullptr : it->second;
}

bool TWindowScript::CreateWindowFromTable(TWindow* window) {
    lua_State* state = GetState();
    TWindow* parent = CurrentParentOrLog("GenericCreate");
    if (!window || !parent || !parent->AddChild(window, true)) {
        lua_pop(state, 1);
        return false;
    }
    TLuaTable table(state);
    TWindowStyle style(&table);
    window->Init(style);
    PushParent(window);
    SetGlobalNumber(state, "gDialogWidth", window->GetWidth());
    SetGlobalNumber(state, "gDialogHeight", window->GetHeight());
    return true;
}

void TWindowScript::PushParent(TWindow* window) { mParents.push_back(window); }

void TWindowScript::PopWindow() {
    if (mParents.size() > 1) mParents.pop_back();
}

void TWindowScript::ResetParents(TWindow* window) {
    mParents.clear();
    mParents.push_back(window);
}

void TWindowScript::ForgetWindow(TWindow* window) { std::erase(mParents, window); }

bool TWindowScript::SetTranslateLabels(bool translate) {
    const bool previous = mTranslateLabels;
    mTranslateLabels = translate;
    return previous;
}

TWindow* TWindowScript::CurrentParentOrLog(const char* function) {
    TWindow* parent = GetCurrentParent();
    if (!parent && !mLoggedNoParent) {
        mLoggedNoParent = true;
        LogPrintf("%s: no window is being built (no dialog is open); the call does nothing", function);
    }
    return parent;
}

TWindow* TWindowScript::FindNamed(const TString& name) const {
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindow* top = manager ? manager->GetTopModal() : nullptr;
    return top ? top->FindChild(name, -1) : nullptr;
}

// --- the coroutine and its messages ---

bool TWindowScript::IsCoroutineDead() const {
    lua_Debug record;
    return mHasWaited && !IsYielded() && lua_getstack(GetState(), 0, &record) == 0;
}

// Leaving HandleGetMessage, the coroutine runs on: it is resumed on every pass again, so that a
// plain yield later (Yield() of the dialog library) lets one pass go by instead of sleeping
// until a message comes, and such a yield is not taken for a wait for a message.
void TWindowScript::LeaveWait() {
    mWaitState = kRunning;
    SetPeriod(0, true, true, false);
}

// Called with the coroutine suspended in its wait. Nothing the coroutine runs looks at the
// task's period, so it is set after the run, and only when the run stopped elsewhere than in a
// new wait, which sets its own: a script that takes one message after another pays for none.
bool TWindowScript::ResumeFromWait(int values) {
    mWaitState = kRunning;
    const bool resumed = ResumeYielded(values) == 0;
    if (mWaitState != kWaitingForMessage) SetPeriod(0, true, true, false);
    if (!resumed) mWaitState = kResumeFailed;
    return resumed;
}

bool TWindowScript::Step() {
    if (mWaitState == kWaitingForMessage && IsYielded()) LeaveWait();
    return TScript::Step();
}

bool TWindowScript::PostFunction() {
    lua_State* state = GetState();
    // Only a wait for a message hands the function on to the code that waits; in any other
    // yield the caller runs it itself rather than lose it.
    if (!IsYielded() || mWaitState != kWaitingForMessage) {
        lua_pop(state, 1);
        return false;
    }
    lua_pushnil(state);
    lua_insert(state, -2);
    return ResumeFromWait(2);
}

void TWindowScript::PushMessageValue(TMessage* message) {
    if (auto* wrapper = MessageCast<TLuaMessageWrapper>(message)) {
        // The script's own message goes back to it; the copy has served.
        wrapper->PushScriptValue();
        delete wrapper;
        return;
    }
    PushOwnedMessageRef(GetState(), message);
}

void TWindowScript::QueueForLater(TMessage* message, TLuaFunction* command) {
    lua_State* state = GetState();
    if (message) {
        lua_pushstring(state, "gMessageToQueue");
        PushMessageValue(message);
        lua_settable(state, LUA_GLOBALSINDEX);
        DoLuaString("table.insert(gMessageQueue,gMessageToQueue); gMessageToQueue=nil;");
    }
    if (command) {
        lua_pushstring(state, "gMessageCommand");
        command->Push();
        lua_settable(state, LUA_GLOBALSINDEX);
        DoLuaString("table.insert(gCommandQueue,gMessageCommand); gMessageCommand=nil;");
    }
}

// A message while the coroutine runs waits in the script's queue for its next wait; once the
// coroutine has ended nothing will ever read the queue again. Out of line: the message path of
// a waiting script does not pay for its look at the coroutine's stack.
[[gnu::noinline]] bool TWindowScript::DeliverWhileRunning(TMessage* message, TLuaFunction* command) {
    std::unique_ptr<TMessage> owned(message);
    if (IsCoroutineDead()) {
        if (!mLoggedDead) {
            mLoggedDead = true;
            LogPrintf("TWindowScript: the script's coroutine has ended; messages for it are dropped");
        }
        return false;
    }
    QueueForLater(owned.release(), command);
    return true;
}

bool TWindowScript::DeliverMessage(TMessage* message, TLuaFunction* command) {
    if (!IsYielded()) return DeliverWhileRunning(message, command);
    if (mWaitState != kWaitingForMessage) {
        // Suspended in some other yield: the command runs now, the message is not for it.
        std::unique_ptr<TMessage> owned(message);
        if (command) command->Call();
        return false;
    }
    mLoggedDead = false;
    PushMessageValue(message ? message : new TMessage(kLuaAction, "", nullptr));
    int values = 1;
    if (command) {
        command->Push();
        ++values;
    }
    ResumeFromWait(values);
    return true;
}

int TWindowScript::HandleGetMessage(lua_State* state) {
    if (state != GetState() || !lua_canyield(state)) {
        // No message can come here, and a script that waits in a loop would spin for ever
        // inside this call with the program frozen around it: the wait is an error, which ends
        // the script (its caller logs it). Said once: a script may run into it again and again.
        if (!mLoggedWaitOutside)
            LogPrintf(
                "HandleGetMessage: called outside the window script's coroutine, where no message can come; "
                "the script is stopped with an error");
        mLoggedWaitOutside = true;
        return luaL_error(state, "a wait for messages outside the window script's coroutine");
    }
    const int arguments = lua_gettop(state);
    if (arguments > 0 && !lua_isnil(state, 1))
        SetPeriod(luaL_numbertoint(lua_tonumber(state, 1)), true, true, false);
    else
        Stop();
    mWaitState = kWaitingForMessage;
    mHasWaited = true;
    if (arguments > 0) lua_settop(state, 0);
    // The yielded "gYieldResult" goes to the code that resumes the coroutine, which drops it:
    // the read matters only where an "__index" of the globals would see it.
    if (lua_readsraw(state, LUA_GLOBALSINDEX)) return lua_yield(state, 0);
    lua_rawgeti(state, LUA_REGISTRYINDEX, mYieldResultKey);
    lua_gettable(state, LUA_GLOBALSINDEX);
    return lua_yield(state, 1);
}

// --- the movie ---

bool TWindowScript::StartMovie(TString name, bool translate, bool allowInput) {
    if (name.IsEmpty()) return false;
    // One movie at a time: an earlier one is stopped rather than left playing unreachable.
    StopMovie();
    mMovie = std::make_unique<TFlashMovie>(name);
    if (!mMovie->Start(true, translate, allowInput)) {
        mMovie.reset();
        return false;
    }
    return true;
}

bool TWindowScript::IsMoviePlaying() { return mMovie && mMovie->IsPlaying(); }

void TWindowScript::StopMovie() {
    if (!mMovie) return;
    mMovie->Stop();
    mMovie.reset();
}

void TWindowScript::StopMovieFunction() { StopMovie(); }
