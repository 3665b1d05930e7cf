#pragma once
// A window manager with the real window script, driven the way the program drives it: the
// application's task list (which runs the script) and then the manager on every idle pass.

#include <string>

#include "UiTestSupport.h"
#include "script/host/ScriptTestSupport.h"
#include "ui/TWindowScript.h"

namespace uitest {

class ScriptSessionTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        script = new TWindowScript();
        manager->SetWindowScript(script);  // the application's task list owns it
        L = script->GetState();
    }
    void Run(const std::string& code) { script->DoLuaString(code.c_str()); }
    // One idle pass of the program: the application's tasks, then the window manager.
    void Pump() {
        host.tasks.RunTasks(0);
        manager->HandleEvent(MakeEvent(kEventIdle));
    }
    // A message no window takes, delivered at once.
    void Deliver(int type, const std::string& name) {
        manager->PostMessage(new TMessage(type, name.c_str(), nullptr));
        manager->ProcessMessages();
    }
    std::string String(const char* global) { return GlobalString(L, global); }
    double Number(const char* global) { return GlobalNumber(L, global); }
    bool IsNil(const char* global) { return GlobalIsNil(L, global); }

    TWindowScript* script = nullptr;
    lua_State* L = nullptr;
};

}  // namespace uitest
