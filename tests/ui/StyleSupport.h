#pragma once
// Description tables made from script source, with the styles over them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "script/LuaTable.h"
#include "script/Script.h"
#include "script/lua/lauxlib.h"
#include "ui/TWindowStyle.h"

namespace uitest {

// The wrapper and the style over it go together.
struct TStyleHolder {
    std::unique_ptr<TLuaTable> table;
    std::unique_ptr<TWindowStyle> style;
    TWindowStyle& operator*() { return *style; }
    TWindowStyle* operator->() { return style.get(); }
};

class TStyleScript {
public:
    // A table from its source text, e.g. "{ x = 3 }"; the script's globals are those of `state`.
    TStyleHolder Style(const std::string& source) {
        lua_State* L = mScript.GetState();
        const std::string chunk = "return " + source;
        EXPECT_EQ(luaL_loadbuffer(L, chunk.data(), chunk.size(), "style"), 0) << source;
        EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0) << source;
        TStyleHolder holder;
        holder.table = std::make_unique<TLuaTable>(L);
        holder.style = std::make_unique<TWindowStyle>(holder.table.get());
        return holder;
    }
    void Run(const std::string& code) { mScript.DoLuaString(code.c_str()); }
    lua_State* GetState() const { return mScript.GetState(); }

private:
    TScript mScript;
};

}  // namespace uitest
