#pragma once
// Script functions of the game state. The window script's globals outlive the game state
// (it is destroyed before the windows and the script), so a binding holds the state's
// generation, never its address: a call that arrives once that state is gone is a logged
// no-op that returns nothing.

#include <cstdint>
#include <utility>

#include "core/Log.h"
#include "script/ScriptBinding.h"
#include "state/TGameState.h"

namespace game_state_binding {

template <class Method, class R, class... Args>
struct TGameStateThunk {
    struct Record {
        uint32_t generation;
        Method method;
    };
    static int Call(lua_State* state) {
        const Record record = script_binding::ReadRecord<Record>(state);
        TGameState* gameState = GetGameState();
        if (!gameState || gameState->GetGeneration() != record.generation) {
            LogPrintf("A game function was called after its game state was gone; nothing happens");
            return 0;
        }
        auto callee = [&](auto&&... args) -> R {
            return (gameState->*record.method)(std::forward<decltype(args)>(args)...);
        };
        return script_binding::CallWithArgs<R, Args...>(state, callee, std::index_sequence_for<Args...>{});
    }
};

}  // namespace game_state_binding

template <class R, class... Args>
void RegisterGameStateMethod(lua_State* state, const char* name, const TGameState& gameState,
                             R (TGameState::*method)(Args...)) {
    using Thunk = game_state_binding::TGameStateThunk<R (TGameState::*)(Args...), R, Args...>;
    script_binding::SetGlobalClosure(state, name, typename Thunk::Record{gameState.GetGeneration(), method},
                                     &Thunk::Call);
}
