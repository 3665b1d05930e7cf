// A bare interpreter for the core tests: no standard library, only a few helpers written
// here, so these tests depend on nothing but the core.
#ifndef TESSAVALE_TESTS_SCRIPT_LUA_CORE_HARNESS_H
#define TESSAVALE_TESTS_SCRIPT_LUA_CORE_HARNESS_H

#include <string>

#include "script/lua/lua.h"

class TCoreHarness {
public:
    TCoreHarness();
    ~TCoreHarness();
    TCoreHarness(const TCoreHarness&) = delete;
    TCoreHarness& operator=(const TCoreHarness&) = delete;

    lua_State* State() const { return mState; }
    // Loads and runs source; returns the status and leaves what print wrote in Output().
    int Run(const std::string& source, const char* name = "=test");
    // The error message of the last failed Run.
    const std::string& Error() const { return mError; }
    const std::string& Output() const { return mOutput; }
    void ClearOutput() { mOutput.clear(); }
    void Append(const std::string& text) { mOutput += text; }

    static int Load(lua_State* L, const std::string& chunk, const char* name);
    static std::string Dump(lua_State* L);  // the function on the top as a binary chunk

private:
    lua_State* mState;
    std::string mOutput;
    std::string mError;
};

#endif
