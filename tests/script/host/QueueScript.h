#pragma once
// A script that hands posted functions to its coroutine the way the window script does:
// the body receives (nil, function) from its yield and calls the function.

#include "script/Script.h"

class TQueueScript : public TScript {
public:
    bool PostFunction() override {
        lua_pushnil(GetState());
        lua_insert(GetState(), -2);
        return Resume(2) == 0;
    }
};

// A body that runs every function it is resumed with.
inline const char kQueueBody[] =
    "return function() while true do local _, f = coroutine.yield(); if f then f() end end end";
