#pragma once
// The one script in which every window description and dialog flow runs: a TScript on its
// own state, whose coroutine (the main script's body) waits in HandleGetMessage for the
// messages no window took. It defines the window functions scripts call, the window classes
// scripts create by type name and the message metatable, and runs the built-in dialog
// library.
//
// While a dialog is being built, the creation-parent stack names the window that new windows
// join; the window manager resets it on every push and pop of a dialog.

#include <map>
#include <memory>
#include <vector>

#include "core/TString.h"
#include "script/Script.h"
#include "ui/TWindow.h"

class TLuaFunction;
class TLuaTable;
class TMessage;
class TFlashMovie;
class TWindowManager;

class TWindowScript : public TScript {
public:
    // Where the coroutine stands, as message delivery sees it.
    enum TWaitState : int {
        kResumeFailed = 0,
        kRunning = 1,
        kWaitingForMessage = 3,
    };

    // Takes the state (null: a new one).
    explicit TWindowScript(lua_State* state = nullptr);
    ~TWindowScript() override;

    // Defines the script function of the class and keeps its factory (a later registration of
    // the name replaces both).
    void AddWindowClass(const TString& name, TWindowFactory factory);
    TWindowFactory FindWindowClass(const TString& name) const;
    // Joins the window to the current parent and initialises it from the description table on
    // the stack top; it becomes the current parent. False (the window left to the caller)
    // when there is no parent or the parent refuses it.
    bool CreateWindowFromTable(TWindow* window);

    // A message no window took, with the command of the button it came from (not owned).
    // Takes the message; true when the script has it.
    bool DeliverMessage(TMessage* message, TLuaFunction* command);

    void PushParent(TWindow* window);
    // Removes the current parent unless it is the only one.
    void PopWindow();
    void ResetParents(TWindow* window);
    // Null when the stack is empty or holds null.
    TWindow* GetCurrentParent() const { return mParents.empty() ? nullptr : mParents.back(); }
    // The window is being destroyed: it leaves the creation-parent stack.
    void ForgetWindow(TWindow* window);

    bool SetTranslateLabels(bool translate);
    bool GetTranslateLabels() const { return mTranslateLabels; }
    TWaitState GetWaitState() const { return mWaitState; }

    // Leaving a wait in HandleGetMessage ends it, whoever resumes the coroutine.
    bool Step() override;
    bool PostFunction() override;

    void StopMovie();

    // --- script functions (bound to globals of the same names) ---
    void PostCreate(TLuaTable* table, TString typeName);
    void SetPosition(TString name, int x, int y);
    void SetWindowName(TString name);
    void FillRect(TLuaTable* rect, TLuaTable* colour);
    double GetTimer();
    TString GetConfig(TString key);
    bool IsEnabled(TString key);
    bool EnableWindow(TString name, bool enable);
    void PopWindowFunction();
    void RealSetFocus(TString name);
    bool StringToClipboard(TString text);
    void UpdateWindow();
    TString PushModal(TString name);
    void ClearModalChildren();
    double GetWindowDepth();
    void DoPopModal(TString name);
    int HandleGetMessage(lua_State* state);
    int GenericCreate(lua_State* state);
    TMessage* CreateNamedMessage(int type, TString name);
    TMessage* CreateCloseMessage();
    int PostMessage(lua_State* state);
    int PostMessageToParent(lua_State* state);
    TString GetString(TString key, TString a1, TString a2, TString a3, TString a4, TString a5);
    bool StartMovie(TString name, bool translate, bool allowInput);
    bool IsMoviePlaying();
    void StopMovieFunction();
    void DestroyWindow(TString name);
    void DoFitToChildren();
    TString GetLabel(TString name);
    void SetLabel(TString name, TString text);
    void SetBitmap(TString name, TString image, double scale);
    int SetCommand(lua_State* state);
    bool GetButtonToggleState(TString name);
    void SetButtonToggleState(TString name, bool on);
    void DoSelectLayer(int layer);
    bool ImageLoaded(TString name);

private:
    void RegisterFunctions();
    void RegisterWidgetFunctions();
    void RegisterWidgetClasses();
    // What happens to a widget that EnableWindow disables.
    void OnWindowDisabled(TWindow* window);
    // The current parent; logs (once) when there is none.
    TWindow* CurrentParentOrLog(const char* function);
    // The top dialog's descendant of that name.
    TWindow* FindNamed(const TString& name) const;
    void LeaveWait();
    // Resumes the coroutine out of its wait for a message with the values on the top.
    bool ResumeFromWait(int values);
    bool IsCoroutineDead() const;
    // The script value of a message that goes to the script.
    void PushMessageValue(TMessage* message);
    void QueueForLater(TMessage* message, TLuaFunction* command);
    bool DeliverWhileRunning(TMessage* message, TLuaFunction* command);
    int PostScriptMessage(lua_State* state, bool toParent);

    std::vector<TWindow*> mParents;
    std::map<TString, TWindowFactory> mClasses;
    TWaitState mWaitState = kRunning;
    bool mTranslateLabels = false;
    std::unique_ptr<TFlashMovie> mMovie;
    // The coroutine has waited for a message at least once: when it is no longer suspended
    // and nothing runs, it has ended.
    bool mHasWaited = false;
    bool mLoggedNoParent = false;
    bool mLoggedDead = false;
    bool mLoggedWaitOutside = false;
    // The registry reference of the name "gYieldResult", which every wait for a message
    // reads: interned once instead of on each wait.
    int mYieldResultKey = 0;
};
