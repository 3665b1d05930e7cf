#pragma once
// The script host: one interpreter state (or one coroutine of a state) with the libraries and
// the host's globals set up, running source strings, files and compiled chunks and calling
// script functions with _ALERT as error handler. A chunk that returns a function makes that
// function the state's coroutine body; the script is then a task that resumes it on every
// due pass, so scripts can wait across frames.
//
// Whoever creates a script puts it on a task list (the window manager, an animated sprite);
// the script itself only runs on the application time.

#include <vector>

#include "core/TAnimTask.h"
#include "core/TString.h"
#include "core/Vector.h"
#include "script/lua/lua.h"

class TLuaObjectWrapper;
class TLuaThread;

// The search path of TScript::DoLuaFile.
extern const TString gScriptPath;

// What TScript's PopColor and PopBool do, on any state (a coroutine's, a table's).
TVec4 PopColorOf(lua_State* state);
bool PopBoolOf(lua_State* state);

class TScript : public TAnimTask {
public:
    // Takes the state (closed with the script); null opens a new one. Starts stopped.
    explicit TScript(lua_State* state = nullptr);
    TScript(const TScript&) = delete;
    TScript& operator=(const TScript&) = delete;
    ~TScript() override;

    lua_State* GetState() const { return mState; }

    // Compiles and runs a text (source or a binary chunk of `length` bytes; -1: the text's
    // length). Errors are logged and handed to the script's LuaErrorMessage. The stack is
    // left as it was found.
    void DoLuaString(const TString& code, int length = -1);
    // Reports a failed RunFunction (its error value on the stack top) as DoLuaString reports a
    // chunk that failed to run, naming `code` as what ran. For callers that call a script
    // function directly in place of running a text that calls it.
    void ReportRunError(const TString& code) { ReportError("running", code); }
    // Runs a script file through the compiled-chunk cache. False for an empty or missing name
    // (without a message) and for a file that fails to compile or run.
    bool DoLuaFile(const TString& name);

    // Calls the function below the nargs arguments on the stack top. On success leaves
    // nresults values (nil where the call was posted to the coroutine or its result became
    // the coroutine's body), on failure the error value. While the coroutine is suspended the
    // call is bound into a closure and posted to it (see PostFunction).
    int RunFunction(int nargs, int nresults);
    // Resumes the coroutine with the nvalues values on the stack top; whatever the
    // coroutine yields or returns is dropped.
    int Resume(int nvalues);
    // The same for a caller that has just seen the coroutine suspended (IsYielded): it is
    // not asked again.
    int ResumeYielded(int nvalues);
    // The task's work: resumes the coroutine, and stops the task once it has failed or ended.
    bool Animate() override { return Step(); }
    virtual bool Step();
    // Takes the function on the stack top (always popped). True when it was queued for the
    // coroutine; false tells the caller to call it itself.
    virtual bool PostFunction();
    // True when the state is a coroutine suspended in a yield.
    bool IsYielded() const { return lua_isyielded(mState) != 0; }

    // A new script on a new coroutine of this state; it owns the coroutine.
    TScript* NewThread();

    void SetGlobalString(const TString& name, const TString& value);
    double PopNumber();
    TString PopString();
    // The table on the top read at 1 to 4 (missing entries read 0); popped.
    TVec4 PopColor();
    // The top value as a flag; popped. Strings and other types log and give false.
    bool PopBool();

    // The script deletes the wrapper at its next outermost run or resume, or with itself.
    void AddOwned(TLuaObjectWrapper* wrapper);
    // Hands a wrapper made on a state to the script that _SCRIPT names while that script
    // lives, else to a live script of that state. Without either the wrapper stays (logged):
    // freeing it later could touch a state that is gone by then.
    static void GiveToOwner(lua_State* state, TLuaObjectWrapper* wrapper);

private:
    TScript(lua_State* state, TLuaThread* thread);
    void SetUp();
    bool MayReleaseOwned() const;
    void ReleaseOwned();
    int CallFunction(int nargs, int nresults);
    int PostCall(int nargs, int nresults);
    void PushGetClosure();
    void StartBody();
    int ResumeChecked(int nvalues, bool resuming);
    int ResumeState(int nvalues, const char* failureFormat, bool resuming);
    // After a resume: logs a failure and sets the stack back to target (to empty while the
    // coroutine is suspended).
    int FinishResume(int status, const char* failureFormat, bool resuming, int target);
    void ReportError(const char* stage, const TString& code);

    lua_State* mState;
    TLuaThread* mThread = nullptr;
    std::vector<TLuaObjectWrapper*> mOwned;
    // The stack height below the coroutine's body: the stack goes back to it once the body
    // has ended or failed.
    int mBodyBase = 0;
};
