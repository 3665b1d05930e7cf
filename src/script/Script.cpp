#include "script/Script.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/Assert.h"
#include "core/File.h"
#include "core/Log.h"
#include "script/HostCall.h"
#include "script/HostChunks.h"
#include "script/LuaObjectWrapper.h"
#include "script/ScriptBinding.h"
#include "script/ScriptCode.h"
#include "script/ScriptErrors.h"
#include "script/lua/lauxlib.h"
#include "script/lua/lualib.h"

const TString gScriptPath("assets/?;?;../?;../../?");

namespace {

// Every script that exists, so that a _SCRIPT value left behind by a script that is gone
// (coroutines share their globals) is never taken for a live one.
std::vector<TScript*>& LiveScripts() {
    static std::vector<TScript*> scripts;
    return scripts;
}

int Alert(lua_State* state) {
    LogPrintf("Lua error: %s", ErrorText(state, 1).CStr());
    return 0;
}

// The engine's debug output; a release build says nothing.
void DebugOut(TString text) { (void)text; }

void PopTop(lua_State* state, int n) { lua_settop(state, std::max(0, lua_gettop(state) - n)); }

// Runs host code from memory (source, or a chunk compiled under `name`) with _ALERT as
// error handler.
void RunHostChunk(lua_State* state, const char* code, size_t size, const char* name) {
    TLuaStackGuard guard(state);
    PushAlertHandler(state);
    int handler = lua_gettop(state);
    if (luaL_loadbuffer(state, code, size, name) != 0) {
        LogPrintf("Lua error: %s", ErrorText(state, -1).CStr());
        return;
    }
    lua_pcall(state, 0, 0, handler);
}

// Calls a global that handles an error message; an error inside it is logged, never raised.
void CallErrorHandler(lua_State* state, const char* global, const TString& message) {
    TLuaStackGuard guard(state);
    lua_pushstring(state, global);
    lua_gettable(state, LUA_GLOBALSINDEX);
    if (lua_isnil(state, -1)) return;
    lua_pushstring(state, message.CStr());
    THostCall call;
    if (lua_pcall(state, 1, 0, 0) != 0) LogPrintf("%s failed: %s", global, ErrorText(state, -1).CStr());
}

}  // namespace

TScript::TScript(lua_State* state) : TScript(state ? state : lua_open(), nullptr) {}

TScript::TScript(lua_State* state, TLuaThread* thread) : TAnimTask(nullptr), mState(state), mThread(thread) {
    Stop();
    LiveScripts().push_back(this);
    SetUp();
}

TScript::~TScript() {
    std::erase(LiveScripts(), this);
    ReleaseOwned();
    if (mThread)
        delete mThread;
    else
        lua_close(mState);
}

void TScript::SetUp() {
    TLuaStackGuard guard(mState);
    luaopen_base(mState);
    luaopen_string(mState);
    luaopen_table(mState);
    lua_register(mState, "_ALERT", Alert);
    RegisterFunction(mState, "DebugOut", &DebugOut);
    RunHostChunk(mState, reinterpret_cast<const char*>(kDumpTableChunk), kDumpTableChunkSize, "DumpTable");
    lua_pushstring(mState, "_SCRIPT");
    lua_pushlightuserdata(mState, this);
    lua_settable(mState, LUA_GLOBALSINDEX);
}

void TScript::AddOwned(TLuaObjectWrapper* wrapper) { mOwned.push_back(wrapper); }

// A wrapper may still be in use by a C function while any host call runs, or while this state
// runs a call that the host did not make (a chunk run straight through the interpreter).
bool TScript::MayReleaseOwned() const {
    lua_Debug record;
    return !THostCall::IsActive() && (IsYielded() || lua_getstack(mState, 0, &record) == 0);
}

void TScript::ReleaseOwned() {
    std::vector<TLuaObjectWrapper*> owned;
    owned.swap(mOwned);
    for (TLuaObjectWrapper* wrapper : owned) delete wrapper;
}

void TScript::GiveToOwner(lua_State* state, TLuaObjectWrapper* wrapper) {
    TScript* owner = nullptr;
    {
        TLuaStackGuard guard(state);
        // Read raw: a metamethod of the globals could raise while a wrapper waits for its owner.
        lua_pushstring(state, "_SCRIPT");
        lua_rawget(state, LUA_GLOBALSINDEX);
        void* named = lua_islightuserdata(state, -1) ? lua_touserdata(state, -1) : nullptr;
        for (TScript* script : LiveScripts())
            if (static_cast<void*>(script) == named) owner = script;
        for (TScript* script : LiveScripts())
            if (!owner && script->mState == state) owner = script;
    }
    if (!owner) {
        LogPrintf("TLuaTable::OwnByScript: no script owns this state, the value stays anchored");
        return;
    }
    owner->AddOwned(wrapper);
}

TScript* TScript::NewThread() {
    auto* thread = new TLuaThread(mState);
    return new TScript(thread->GetState(), thread);
}

void TScript::DoLuaString(const TString& code, int length) {
    int available = code.Capacity() > 0 ? code.Capacity() - 1 : 0;
    if (length < 0) {
        length = code.Length();
    } else if (length > available) {
        LogPrintf("DoLuaString: %d bytes asked of a text of %d", length, available);
        length = available;
    }
    TLuaStackGuard guard(mState);
    const char* stage = nullptr;
    if (luaL_loadbuffer(mState, code.CStr(), static_cast<size_t>(length), code.CStr()) != 0)
        stage = "parsing";
    else if (RunFunction(0, 1) != 0)
        stage = "running";
    if (stage) ReportError(stage, code);
}

// Only a message the script can read is reported: the engine's _ALERT has logged the error
// already and leaves nil as the error value.
void TScript::ReportError(const char* stage, const TString& code) {
    if (!lua_isstring(mState, -1)) return;
    TString message = TString::Format("Lua Error: %s\n\twhen %s", ErrorText(mState, -1).CStr(), stage);
    LogPrintf("DoLuaString %s %s", message.CStr(), code.CStr());
    CallErrorHandler(mState, "LuaErrorMessage", message);
}

bool TScript::DoLuaFile(const TString& name) {
    if (name.IsEmpty() || !FileExists(name)) return false;
    TLuaStackGuard guard(mState);
    TString errorText;
    std::shared_ptr<TScriptCode> code = TScriptCode::Get(name, gScriptPath, &errorText);
    int status = LUA_ERRFILE;
    if (code) status = luaL_loadbuffer(mState, code->GetCode().CStr(), code->GetLength(), name.CStr());
    if (status != 0) {
        if (errorText.IsEmpty())
            errorText = code ? ErrorText(mState, -1) : TString::Format("cannot load %s", name.CStr());
        CallErrorHandler(mState, "_ALERT", errorText);
        return false;
    }
    status = RunFunction(0, 1);
    if (status != 0) {
        LogPrintf("Failed to run script %s: %d", name.CStr(), status);
        return false;
    }
    return true;
}

int TScript::RunFunction(int nargs, int nresults) {
    if (nargs < 0 || lua_gettop(mState) < nargs + 1) {
        LogPrintf("TScript::RunFunction: no function below %d arguments", nargs);
        return LUA_ERRRUN;
    }
    if (MayReleaseOwned()) ReleaseOwned();
    THostCall call;
    if (nresults <= 1 && IsYielded()) return PostCall(nargs, nresults);
    return CallFunction(nargs, nresults);
}

int TScript::CallFunction(int nargs, int nresults) {
    int function = lua_gettop(mState) - nargs;
    PushAlertHandler(mState);
    lua_insert(mState, function);
    int status = lua_pcall(mState, nargs, nresults, function);
    lua_remove(mState, function);
    if (status != 0) {
        if (nresults > 1)
            LogPrintf("TScript::RunFunction failure. Too many return results? (%d, FAILURE CODE %d)", nresults, status);
        return status;
    }
    if (nresults == 1 && lua_isfunction(mState, -1) && !IsYielded()) StartBody();
    return 0;
}

// The call is bound with its arguments into a closure and offered to the coroutine, so that
// it runs inside it (where it may wait); the closure lives in the registry meanwhile, since
// resuming the coroutine drops whatever lies above its suspended call.
int TScript::PostCall(int nargs, int nresults) {
    int function = lua_gettop(mState) - nargs;
    PushAlertHandler(mState);
    lua_insert(mState, function);
    PushGetClosure();
    lua_insert(mState, function + 1);
    int status = lua_pcall(mState, nargs + 1, 1, function);
    lua_remove(mState, function);
    if (status != 0) return status;
    TLuaFunction closure(mState);
    closure.Push();
    if (PostFunction()) {
        for (int i = 0; i < nresults; ++i) lua_pushnil(mState);
        return 0;
    }
    closure.Push();
    return CallFunction(0, nresults);
}

void TScript::PushGetClosure() {
    lua_pushstring(mState, "GetClosure");
    lua_gettable(mState, LUA_GLOBALSINDEX);
    if (!lua_isnil(mState, -1)) return;
    lua_pop(mState, 1);
    RunHostChunk(mState, kGetClosureChunk, std::strlen(kGetClosureChunk), kGetClosureChunk);
    lua_pushstring(mState, "GetClosure");
    lua_gettable(mState, LUA_GLOBALSINDEX);
}

bool TScript::PostFunction() {
    PopTop(mState, 1);
    return false;
}

// The function on the top becomes the coroutine's body and runs to its first wait. A body
// that ends or fails at once leaves the task stopped: there is nothing left to resume. While
// the state runs a call (a C function of the body itself asked) the interpreter refuses the
// start, and the task of the running body is left alone.
void TScript::StartBody() {
    lua_Debug record;
    bool idle = lua_getstack(mState, 0, &record) == 0;
    if (idle && IsStopped()) SetPeriod(0, true, true, false);
    ResumeState(0, "lua_resume error: %s", IsYielded());
    if (idle && !IsYielded()) Stop();
    lua_pushnil(mState);
}

int TScript::Resume(int nvalues) { return ResumeChecked(nvalues, IsYielded()); }

// A coroutine resumed from one wait to its next: the window script's path for every message,
// kept apart from the checks and the failure handling it does not need (out of line, so that
// their registers and locals cost it nothing).
int TScript::ResumeYielded(int nvalues) {
    TV_ASSERT(IsYielded());
    if (nvalues < 0 || nvalues > lua_gettop(mState) || !mOwned.empty()) return ResumeChecked(nvalues, true);
    const int target = mBodyBase;
    THostCall call;
    const int status = lua_resume(mState, nvalues);
    if (status == 0 && IsYielded()) {
        lua_settop(mState, 0);
        return 0;
    }
    return FinishResume(status, "lua_resume ERROR: %s", true, target);
}

[[gnu::noinline]] int TScript::ResumeChecked(int nvalues, bool resuming) {
    if (nvalues < 0 || nvalues > lua_gettop(mState)) {
        LogPrintf("TScript::Resume: %d values asked of a stack of %d", nvalues, lua_gettop(mState));
        return LUA_ERRRUN;
    }
    if (!mOwned.empty() && MayReleaseOwned()) ReleaseOwned();
    THostCall call;
    return ResumeState(nvalues, "lua_resume ERROR: %s", resuming);
}

// Whatever the coroutine yields or returns is dropped, and the stack goes back to where it
// stood below the body (or, while the coroutine is suspended, to its yield), so resuming
// never grows the stack.
int TScript::ResumeState(int nvalues, const char* failureFormat, bool resuming) {
    // Without a body below the values there is nothing to start; the interpreter would try
    // to run the value below them and give up the state's coroutine for good.
    if (!resuming && !lua_isfunction(mState, lua_gettop(mState) - nvalues)) {
        LogPrintf(failureFormat, "cannot resume non-suspended coroutine");
        lua_pop(mState, nvalues);
        return LUA_ERRRUN;
    }
    const int target = resuming ? mBodyBase : std::max(0, lua_gettop(mState) - nvalues - 1);
    return FinishResume(lua_resume(mState, nvalues), failureFormat, resuming, target);
}

[[gnu::noinline]] int TScript::FinishResume(int status, const char* failureFormat, bool resuming, int target) {
    if (status != 0) LogPrintf(failureFormat, ErrorText(mState, -1).CStr());
    if (IsYielded()) {
        if (!resuming) mBodyBase = target;
        lua_settop(mState, 0);
    } else {
        lua_settop(mState, target);
    }
    return status;
}

bool TScript::Step() {
    if (Resume(0) != 0 || !IsYielded()) Stop();
    return true;
}

void TScript::SetGlobalString(const TString& name, const TString& value) {
    TLuaStackGuard guard(mState);
    lua_pushstring(mState, name.CStr());
    lua_pushstring(mState, value.CStr());
    lua_settable(mState, LUA_GLOBALSINDEX);
}

double TScript::PopNumber() {
    double n = lua_tonumber(mState, -1);
    PopTop(mState, 1);
    return n;
}

TString TScript::PopString() {
    TString text(lua_tostring(mState, -1));
    PopTop(mState, 1);
    return text;
}

TVec4 PopColorOf(lua_State* state) {
    float parts[4] = {0, 0, 0, 0};
    if (lua_istable(state, -1)) {
        for (int i = 0; i < 4; ++i) {
            lua_rawgeti(state, -1, i + 1);
            parts[i] = static_cast<float>(lua_tonumber(state, -1));
            lua_pop(state, 1);
        }
    }
    PopTop(state, 1);
    return TVec4(parts[0], parts[1], parts[2], parts[3]);
}

bool PopBoolOf(lua_State* state) {
    bool value = false;
    int type = lua_type(state, -1);
    switch (type) {
        case LUA_TNONE:
        case LUA_TNIL: break;
        case LUA_TBOOLEAN: value = lua_toboolean(state, -1) != 0; break;
        case LUA_TNUMBER: value = lua_tonumber(state, -1) != 0; break;
        case LUA_TSTRING: LogPrintf("PopBool used on lua string %s", lua_tostring(state, -1)); break;
        default: LogPrintf("PopBool used on a type that isn't a number, a boolean, or nil. (type: %d)", type); break;
    }
    PopTop(state, 1);
    return value;
}

TVec4 TScript::PopColor() { return PopColorOf(mState); }

bool TScript::PopBool() { return PopBoolOf(mState); }
