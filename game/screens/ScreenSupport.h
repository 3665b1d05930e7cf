#pragma once
// What the game's screens share: named children looked up with their class checked, showing
// and hiding windows, the window script's state and texts run in it, the string table, and
// texts written into script source as Lua string literals.

#include "core/TString.h"
#include "script/lua/lua.h"
#include "ui/TWindow.h"

// The descendant of that name when it is of the class, else null (and nothing is done with it).
template <class T>
T* FindNamed(TWindow* window, const char* name) {
    return window ? WindowCast<T>(window->FindChild(name, -1)) : nullptr;
}

// Sets or clears the window's "enabled and visible" flag; nothing for a null window.
void ShowWindow(TWindow* window, bool show);
// The same for the descendant of that name, when there is one.
void ShowNamed(TWindow* window, const char* name, bool show);

// Null while there is no window script.
lua_State* WindowScriptState();
// Runs the text in the window script; nothing without one.
void RunInWindowScript(const TString& text);

// The string table's text for the label, with one argument.
TString GameString(const char* label, const TString& argument = TString());

// The text as a single-quoted Lua string literal that reads back as exactly the same bytes:
// backslash, quote and every control character are escaped.
TString LuaQuote(const TString& text);

// The setting read as an integer is not 0.
bool IsSettingEnabled(const char* key);
