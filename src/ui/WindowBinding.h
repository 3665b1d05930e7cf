#pragma once
// Script functions bound to one window (a game screen's "SendGameMessage", a cross-sell
// window's "SetupXSell"). The binding holds the window's id, never its address: the global
// outlives the window, and a call that arrives after the window is gone is a logged no-op
// returning nothing.

#include <cstdint>
#include <utility>

#include "core/Log.h"
#include "script/ScriptBinding.h"
#include "ui/TWindow.h"

namespace window_binding {

template <class W, class Method, class R, class... Args>
struct TWindowMethodThunk {
    struct Record {
        int32_t id;
        Method method;
    };
    static int Call(lua_State* state) {
        const Record record = script_binding::ReadRecord<Record>(state);
        // Ids are never reused: the live window of this id is the one the function was bound to.
        TWindow* window = TWindow::FindLive(record.id);
        if (!window) {
            LogPrintf("A script function was called for window %d, which is gone; nothing happens",
                      static_cast<int>(record.id));
            return 0;
        }
        auto* target = static_cast<W*>(window);
        auto callee = [&](auto&&... args) -> R {
            return (target->*record.method)(std::forward<decltype(args)>(args)...);
        };
        return script_binding::CallWithArgs<R, Args...>(state, callee, std::index_sequence_for<Args...>{});
    }
};

}  // namespace window_binding

// Defines the global `name` as a member function of the window, bound by the window's id.
template <class W, class R, class... Args>
void RegisterWindowMethod(lua_State* state, const char* name, W* window, R (W::*method)(Args...)) {
    using Thunk = window_binding::TWindowMethodThunk<W, R (W::*)(Args...), R, Args...>;
    script_binding::SetGlobalClosure(state, name, typename Thunk::Record{window->GetId(), method}, &Thunk::Call);
}
