#pragma once
// Sessions of the dialog library: the widget fixture (memory display, real window script)
// with script files served from memory, the main script's coroutine started from a body of
// code, and clicks as the player makes them.

#include <string>

#include "WidgetSupport.h"

namespace uitest {

class DialogTest : public WidgetTest {
protected:
    // Runs the code as the body of the main script's coroutine.
    void Session(const std::string& body) { Run("return function() " + body + " end"); }
    // A script file of the assets folder.
    void File(const std::string& name, const std::string& text) { WriteFile(name, text); }
    // The pointer comes to the middle of the window, presses and lets go.
    void Click(const char* name) {
        TWindow* window = root->FindChild(name, -1);
        ASSERT_NE(window, nullptr) << name;
        const TRect at = window->GetGlobalRect();
        const int x = (at.left + at.right) / 2, y = (at.top + at.bottom) / 2;
        Send(kEventMouseMove, x, y);
        Send(kEventMouseDown, x, y);
        Send(kEventMouseUp, x, y);
    }
    // A key pressed and let go over the top dialog.
    void PressKey(uint8_t key) {
        Send(kEventKeyDown, 0, 0, key);
        Send(kEventChar, 0, 0, key);
        Send(kEventKeyUp, 0, 0, key);
    }
    // One idle pass of the program, ms later: the application's tasks (the script's time-outs),
    // then the window manager.
    void Pass(uint32_t ms = 1) {
        time.Advance(ms);
        host.tasks.RunTasks(0);
        Send(kEventIdle);
    }
    // A message no window takes, delivered at once.
    void Deliver(int type, const std::string& name) {
        manager->PostMessage(new TMessage(type, name.c_str(), nullptr));
        manager->ProcessMessages();
    }
    bool IsNil(const char* global) { return GlobalIsNil(L, global); }
    static double Now() { return GetAppTime(); }
    // Enough passes for a dialog's close to pop it, delete it and announce it to the script.
    void Settle() {
        for (int i = 0; i < 3; ++i) Pass();
    }
    std::string TopName() const { return manager->GetTopModal()->GetName().CStr(); }
};

}  // namespace uitest
