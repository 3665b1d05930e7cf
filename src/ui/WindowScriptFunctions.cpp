// The window functions scripts call, bound to the window script. "The window being built" is
// the current creation parent; "the named window" is the top dialog's descendant of that name.
// Without them a function does nothing and returns its empty result.
#include <memory>

#include "core/AppTime.h"
#include "core/Log.h"
#include "graphics/TRenderer.h"
#include "script/LuaTable.h"
#include "script/ScriptBinding.h"
#include "ui/MessageGlue.h"
#include "ui/Placement.h"
#include "ui/TModalWindow.h"
#include "ui/TWindowManager.h"
#include "ui/TWindowScript.h"
#include "ui/TWindowStyle.h"
#include "ui/WindowHost.h"

namespace {

TWindowManager* Manager() { return TWindowManager::GetInstance(); }

// Null without a manager or an open dialog, so a non-null result also proves that there is a
// manager.
TWindow* TopModal() { return Manager() ? Manager()->GetTopModal() : nullptr; }

}  // namespace

// A plain method gets its arguments already converted; a raw one reads the script stack itself and
// returns its number of results. Some script names differ from the method's, such as "PopWindow"
// and "_GetString".
void TWindowScript::RegisterFunctions() {
    lua_State* L = GetState();
    RegisterMethod(L, "PostCreate", this, &TWindowScript::PostCreate);
    RegisterMethod(L, "SetPosition", this, &TWindowScript::SetPosition);
    RegisterMethod(L, "SetWindowName", this, &TWindowScript::SetWindowName);
    RegisterMethod(L, "FillRect", this, &TWindowScript::FillRect);
    RegisterMethod(L, "GetTimer", this, &TWindowScript::GetTimer);
    RegisterMethod(L, "GetConfig", this, &TWindowScript::GetConfig);
    RegisterMethod(L, "IsEnabled", this, &TWindowScript::IsEnabled);
    RegisterMethod(L, "EnableWindow", this, &TWindowScript::EnableWindow);
    RegisterMethod(L, "PopWindow", this, &TWindowScript::PopWindowFunction);
    RegisterMethod(L, "RealSetFocus", this, &TWindowScript::RealSetFocus);
    RegisterMethod(L, "StringToClipboard", this, &TWindowScript::StringToClipboard);
    RegisterMethod(L, "UpdateWindow", this, &TWindowScript::UpdateWindow);
    RegisterMethod(L, "PushModal", this, &TWindowScript::PushModal);
    RegisterMethod(L, "ClearModalChildren", this, &TWindowScript::ClearModalChildren);
    RegisterMethod(L, "GetWindowDepth", this, &TWindowScript::GetWindowDepth);
    RegisterMethod(L, "DoPopModal", this, &TWindowScript::DoPopModal);
    RegisterRawMethod(L, "HandleGetMessage", this, &TWindowScript::HandleGetMessage);
    RegisterRawMethod(L, "GenericCreate", this, &TWindowScript::GenericCreate);
    RegisterMethod(L, "CreateNamedMessage", this, &TWindowScript::CreateNamedMessage);
    RegisterMethod(L, "CreateCloseMessage", this, &TWindowScript::CreateCloseMessage);
    RegisterRawMethod(L, "PostMessage", this, &TWindowScript::PostMessage);
    RegisterRawMethod(L, "PostMessageToParent", this, &TWindowScript::PostMessageToParent);
    RegisterMethod(L, "_GetString", this, &TWindowScript::GetString);
    RegisterMethod(L, "StartMovie", this, &TWindowScript::StartMovie);
    RegisterMethod(L, "IsMoviePlaying", this, &TWindowScript::IsMoviePlaying);
    RegisterMethod(L, "StopMovie", this, &TWindowScript::StopMovieFunction);
    RegisterMethod(L, "DestroyWindow", this, &TWindowScript::DestroyWindow);
    RegisterMethod(L, "DoFitToChildren", this, &TWindowScript::DoFitToChildren);
}

void TWindowScript::PostCreate(TLuaTable* table, TString typeName) {
    (void)typeName;
    TWindow* window = CurrentParentOrLog("PostCreate");
    if (!window) return;
    // The style lives for this call only and does not own the table, so the window must not keep a
    // reference to it.
    TWindowStyle style(table);
    window->PostChildrenInit(style);
}

void TWindowScript::SetPosition(TString name, int x, int y) {
    TWindow* window = FindNamed(name);
    if (!window) return;
    const TWindow* parent = window->GetParent();
    // Copies: only the position is set at the end, so the window keeps its size whatever the
    // resolving does to these.
    int32_t width = window->GetWidth(), height = window->GetHeight();
    // The position is resolved against the parent's size; a window without a parent passes false
    // and 0.
    ResolveAxis(x, width, false, false, parent != nullptr, parent ? parent->GetWidth() : 0);
    ResolveAxis(y, height, false, false, parent != nullptr, parent ? parent->GetHeight() : 0);
    window->SetPosition(x, y);
}

void TWindowScript::SetWindowName(TString name) {
    if (TWindow* window = CurrentParentOrLog("SetWindowName")) window->SetName(name);
}

void TWindowScript::FillRect(TLuaTable* rect, TLuaTable* colour) {
    TRenderer* renderer = TRenderer::Peek();
    TWindow* root = Manager() ? Manager()->GetRootWindow() : nullptr;
    if (!renderer || !root) return;
    // Entries missing from either table read as 0, and fractions of the edges are cut off.
    auto edge = [rect](double key) { return static_cast<int32_t>(rect->GetNumber(key, 0)); };
    // Limited to the root window's area, so a script's rectangle cannot reach past it.
    const TRect area = TRect::Intersect(TRect(edge(1), edge(2), edge(3), edge(4)), root->GetGlobalRect());
    float parts[4];
    for (int i = 0; i < 4; ++i) parts[i] = static_cast<float>(colour->GetNumber(i + 1, 0));
    // The push needs its matching pop, or this clip would stay in force for later drawing.
    renderer->PushClipRect(area);
    renderer->FillRect(area, parts);
    renderer->PopClipRect();
}

// A double holds every 32-bit time exactly. The time wraps to 0 after about 49 days, so a script's
// difference across the wrap is negative.
double TWindowScript::GetTimer() { return GetAppTime(); }

TString TWindowScript::GetConfig(TString key) { return Manager() ? Manager()->GetHost().GetConfig(key) : TString(); }

// Goes by the setting's integer value: "1" and "2" are on, "0" is off.
bool TWindowScript::IsEnabled(TString key) { return GetConfig(key).ToInt() != 0; }

// Searches the top dialog and then its parents, and changes only the first window of that name.
// False means that no level had one.
bool TWindowScript::EnableWindow(TString name, bool enable) {
    for (TWindow* w = TopModal(); w; w = w->GetParent()) {
        TWindow* found = w->FindChild(name, -1);
        if (!found) continue;
        const uint32_t flags = found->GetFlags();
        found->SetFlags(enable ? flags | kWindowEnabled : flags & ~kWindowEnabled);
        // Called after the flag is cleared, so the widget already counts as disabled when it
        // reacts.
        if (!enable) OnWindowDisabled(found);
        // Needs no null check: the loop runs only when TopModal got a window from the manager.
        Manager()->Invalidate();
        return true;
    }
    return false;
}

void TWindowScript::PopWindowFunction() { PopWindow(); }

void TWindowScript::RealSetFocus(TString name) {
    TWindow* parent = CurrentParentOrLog("RealSetFocus");
    // Looks below the window being built, not in the top dialog. An unknown name passes null as
    // the focus window.
    if (parent && Manager()) Manager()->SetFocusWindow(parent->FindChild(name, -1));
}

bool TWindowScript::StringToClipboard(TString text) { return Manager() && Manager()->GetHost().SetClipboardText(text); }

void TWindowScript::UpdateWindow() {
    if (Manager()) Manager()->Invalidate();
}

TString TWindowScript::PushModal(TString name) {
    // Checked before the dialog is made, since without a manager nothing would take it over.
    if (!Manager()) return TString();
    auto* modal = new TModalWindow;
    modal->SetName(name);
    Manager()->PushModal(modal);
    // The id string rather than the name; CreateCloseMessage names its window in the same form.
    return modal->GetIdString();
}

void TWindowScript::ClearModalChildren() {
    TModalWindow* modal = WindowCast<TModalWindow>(TopModal());
    if (!modal) return;
    // The tasks go before the children, so none is left to run on a deleted window. The dialog
    // itself stays on the stack, empty and with size 0.
    modal->ClearTasks();
    modal->DeleteChildren();
    modal->SetPosition(0, 0);
    modal->SetSize(0, 0);
}

// Counts the top dialog and all its ancestors: a dialog directly below a parentless root gives 2,
// and no open dialog gives 0.
double TWindowScript::GetWindowDepth() {
    int depth = 0;
    for (TWindow* w = TopModal(); w; w = w->GetParent()) ++depth;
    return depth;
}

void TWindowScript::DoPopModal(TString name) {
    if (Manager()) Manager()->DoPopModal(name);
}

// Makes a window from the description table in argument 1. It returns no values to the script,
// whether or not a window was made.
int TWindowScript::GenericCreate(lua_State* state) {
    if (!lua_istable(state, 1)) {
        LogPrintf("GenericCreate: the argument is no description table");
        return 0;
    }
    // The wrapper takes the value on top of the stack, so a copy is pushed and the argument stays
    // in its place.
    lua_pushvalue(state, 1);
    TLuaTable table(state);
    // The style lookup also covers the default styles, so a table without "typename" gets theirs
    // if they have one, and otherwise the empty name.
    const TString typeName = TWindowStyle(&table).GetString("typename", "");
    const TWindowFactory factory = FindWindowClass(typeName);
    if (!factory) return 0;
    TWindow* window = factory();
    // CreateWindowFromTable gets only the window as an argument; the table is handed to it on the
    // script stack.
    table.Push();
    if (!CreateWindowFromTable(window)) {
        // Never linked: nothing else knows the window yet.
        delete window;
    }
    return 0;
}

TMessage* TWindowScript::CreateNamedMessage(int type, TString name) { return new TMessage(type, name, nullptr); }

TMessage* TWindowScript::CreateCloseMessage() {
    TWindow* window = GetCurrentParent();
    // Without a window being built the message carries an empty name.
    return new TMessage(kCloseWindow, window ? window->GetIdString() : TString(), nullptr);
}

// Shared by both posting functions; toParent chooses the target and the name used in the log.
int TWindowScript::PostScriptMessage(lua_State* state, bool toParent) {
    const char* function = toParent ? "PostMessageToParent" : "PostMessage";
    if (!ToMessageRef(state, 1)) {
        LogPrintf("%s: the argument is not a message; nothing is posted", function);
        return 0;
    }
    // Tested before the wrapper is made, as only the manager's queue would take it over.
    if (!Manager()) return 0;
    // Copied to the top of the stack, where the wrapper picks the message up.
    lua_pushvalue(state, 1);
    auto* wrapper = new TLuaMessageWrapper(state);
    if (toParent) {
        TWindow* top = TopModal();
        // Without a dialog or a parent the target is null, and DispatchMessage then falls back to
        // the focus window or the top dialog.
        wrapper->SetWindow(top ? top->GetParent() : nullptr);
    }
    // From here the queue owns the wrapper. It is handled when the manager next processes
    // messages, not during this call.
    Manager()->PostMessage(wrapper);
    return 0;
}

int TWindowScript::PostMessage(lua_State* state) { return PostScriptMessage(state, false); }

int TWindowScript::PostMessageToParent(lua_State* state) { return PostScriptMessage(state, true); }

TString TWindowScript::GetString(TString key, TString a1, TString a2, TString a3, TString a4, TString a5) {
    // Without a manager there is no string table to ask, so the script gets the key itself back.
    if (!Manager()) return key;
    const TString arguments[5] = {a1, a2, a3, a4, a5};
    return Manager()->GetHost().GetString(key, 5, arguments);
}

void TWindowScript::DestroyWindow(TString name) {
    TWindow* parent = CurrentParentOrLog("DestroyWindow");
    TWindow* window = parent ? parent->FindChild(name, -1) : nullptr;
    // The window being built has no parent below it to leave, and dialogs close through
    // DoPopModal (the stack must let go of them first).
    if (!window || window == parent || !window->GetParent()) return;
    // A dialog deleted here would leave its pointer in the manager's modal stack.
    if (window->HasFlag(kWindowModalRoot)) {
        LogPrintf("DestroyWindow: '%s' is a dialog; DoPopModal closes it", name.CStr());
        return;
    }
    // Unlinked at once, so later searches no longer find it. The manager frees it at the start of
    // a later outermost event, which lets a script destroy the window whose handler is running it.
    window->GetParent()->RemoveChild(window);
    if (Manager())
        Manager()->ScheduleDelete(window);
    else
        delete window;
}

void TWindowScript::DoFitToChildren() {
    // Measures the children there are at this moment, so a script calls it after creating them.
    if (TWindow* window = CurrentParentOrLog("DoFitToChildren")) window->FitToChildren();
}
