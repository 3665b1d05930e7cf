/*
 * Gives the screens short ways to reach windows, the window script and the host. The helpers that
 * need the window manager ask for it on each call and do nothing, or return a fallback, when there
 * is none. Text that goes into a script call is meant to pass through LuaQuote before
 * RunInWindowScript gets it.
 */
#include "screens/ScreenSupport.h"

#include <cstdio>
#include <string>

#include "ui/TWindowManager.h"
#include "ui/TWindowScript.h"
#include "ui/WindowHost.h"

void ShowWindow(TWindow* window, bool show) {
    if (!window) return;
    // Bits 8 to 15 are carried over, so showing or hiding leaves the other flags in that range as
    // they were.
    const uint32_t bits = window->GetFlags() & 0xFF00;
    window->SetFlags(show ? bits | kWindowEnabled : bits & ~kWindowEnabled);
}

void ShowNamed(TWindow* window, const char* name, bool show) {
    if (window) ShowWindow(window->FindChild(name, -1), show);
}

lua_State* WindowScriptState() {
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindowScript* script = manager ? manager->GetWindowScript() : nullptr;
    return script ? script->GetState() : nullptr;
}

void RunInWindowScript(const TString& text) {
    TWindowManager* manager = TWindowManager::GetInstance();
    if (TWindowScript* script = manager ? manager->GetWindowScript() : nullptr) script->DoLuaString(text);
}

TString GameString(const char* label, const TString& argument) {
    TWindowManager* manager = TWindowManager::GetInstance();
    // Without a manager the label itself stands in for its text.
    if (!manager) return label;
    return manager->GetHost().GetString(label, 1, &argument);
}

TString LuaQuote(const TString& text) {
    std::string quoted = "'";
    for (int i = 0; i < text.Length(); ++i) {
        // Read as unsigned, bytes from 0x80 up are not taken for negative control characters and
        // pass unchanged.
        const unsigned char c = static_cast<unsigned char>(text.CharAt(i));
        if (c == '\\' || c == '\'') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            // Three digits always, so a digit that follows cannot join the escape.
            char escape[5];
            // A line feed followed by "5" becomes \0105, which Lua reads as byte 10 and then "5".
            // The four characters and the closing zero fill the buffer exactly.
            std::snprintf(escape, sizeof escape, "\\%03u", c);
            quoted += escape;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    quoted += '\'';
    return TString(quoted.data(), static_cast<unsigned>(quoted.size()));
}

bool IsSettingEnabled(const char* key) {
    TWindowManager* manager = TWindowManager::GetInstance();
    return manager && manager->GetHost().GetConfig(key).ToInt() != 0;
}
