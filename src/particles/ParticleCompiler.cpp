// Compiling particle statements: value tables, numbers and member handles become stream
// records in post-order, a command's arguments before it, so that they are on the stack when
// the command runs.

#include <algorithm>
#include <exception>

#include "core/Log.h"
#include "core/Vector.h"
#include "particles/ParticleFunctions.h"
#include "particles/TLuaParticleSystem.h"
#include "script/LuaObjectWrapper.h"
#include "script/Script.h"
#include "script/ScriptBinding.h"
#include "script/lua/lauxlib.h"

namespace {

// A compiled size as the byte the record keeps.
uint8_t SizeByte(lua_State* state, int index) { return TScriptArg<uint8_t>::Get(state, index); }

TParticleStreamEntry Constant(std::shared_ptr<TParticleFunction> function) {
    TParticleStreamEntry entry;
    entry.mFunction = std::move(function);
    return entry;
}

// A numeric table of 2 to 4 numbers as one vector constant.
std::shared_ptr<TParticleFunction> VectorConstant(const float* v, int n) {
    switch (n) {
        case 2: return std::make_shared<FPush<TVec2>>(TVec2(v[0], v[1]));
        case 3: return std::make_shared<FPush<TVec3>>(TVec3(v[0], v[1], v[2]));
        case 4: return std::make_shared<FPush<TVec4>>(TVec4(v[0], v[1], v[2], v[3]));
        default: return nullptr;
    }
}

}  // namespace

void TLuaParticleSystem::KeepCompilerNames(lua_State* state) {
    static constexpr const char* kNames[kCompilerNames] = {"cmd", "params", "CompileParameters"};
    for (int i = 0; i < kCompilerNames; ++i) {
        lua_pushstring(state, kNames[i]);
        mCompilerNameRefs[i] = luaL_ref(state, LUA_REGISTRYINDEX);
    }
}

void TLuaParticleSystem::PushCompilerName(lua_State* state, TCompilerName name) const {
    lua_rawgeti(state, LUA_REGISTRYINDEX, mCompilerNameRefs[name]);
}

int TLuaParticleSystem::CompileParam(lua_State* state) {
    // A script error part-way (a failing metamethod, nesting too deep) abandons the
    // statement: what it had compiled must not run in front of the next one.
    struct TOutermost {
        TLuaParticleSystem& system;
        const int exceptions = std::uncaught_exceptions();
        ~TOutermost() {
            if (--system.mCompileDepth > 0 || std::uncaught_exceptions() <= exceptions) return;
            system.mTempStream.clear();
            system.mStatementRefused = false;
        }
    } outermost{*this};
    ++mCompileDepth;
    uint8_t size = 0;
    if (!CompileValue(state, 1, &size)) {
        mStatementRefused = true;
        return 0;
    }
    lua_pushnumber(state, size);
    return 1;
}

bool TLuaParticleSystem::CompileValue(lua_State* state, int index, uint8_t* size) {
    TParticleMember member = 0;
    switch (lua_type(state, index)) {
        case LUA_TNUMBER:
            mTempStream.push_back(
                Constant(std::make_shared<FPush<float>>(static_cast<float>(lua_tonumber(state, index)))));
            *size = 1;
            return true;
        case LUA_TTABLE: return CompileTable(state, index, size);
        case LUA_TUSERDATA:
            if (!ReadMember(state, index, &member)) break;
            *size = static_cast<uint8_t>(member >> 16);
            mTempStream.push_back(
                Constant(std::make_shared<FGetParticleParam>(static_cast<int16_t>(member & 0xFFFF), *size)));
            return true;
        default: break;
    }
    LogPrintf("CompileParam: a %s compiles to nothing; the statement is dropped",
              lua_typename(state, lua_type(state, index)));
    return false;
}

bool TLuaParticleSystem::CompileTable(lua_State* state, int index, uint8_t* size) {
    TLuaStackGuard guard(state);
    const int n = lua_tablelength(state, index);
    // Only up to five elements matter: a sixth number would not make a constant either.
    float numbers[4];
    int leading = 0;
    for (; leading < std::min(n, 5); ++leading) {
        lua_rawgeti(state, index, leading + 1);
        const bool isNumber = lua_type(state, -1) == LUA_TNUMBER;
        if (isNumber && leading < 4) numbers[leading] = static_cast<float>(lua_tonumber(state, -1));
        lua_pop(state, 1);
        if (!isNumber) break;
    }
    PushCompilerName(state, kNameCmd);
    lua_gettable(state, index);
    const int cmd = lua_gettop(state);
    if (lua_isnil(state, cmd) && leading == n) {
        std::shared_ptr<TParticleFunction> constant = VectorConstant(numbers, n);
        if (!constant) {
            LogPrintf("CompileParam: a table of %d numbers compiles to nothing; the statement is dropped", n);
            return false;
        }
        mTempStream.push_back(Constant(std::move(constant)));
        *size = static_cast<uint8_t>(n);
        return true;
    }
    const char* name = lua_tostring(state, cmd);
    if (name && *name) {
        PushCompilerName(state, kNameParams);
        lua_gettable(state, index);
        const int params = lua_gettop(state);
        const int argCount = lua_istable(state, params) ? lua_tablelength(state, params) : 0;
        return CompileCommand(state, TString(name), params, argCount, size);
    }
    // A table of values that are not all numbers is a vector built from them.
    return CompileCommand(state, TString("fVec"), index, n, size);
}

bool TLuaParticleSystem::CompileCommand(lua_State* state, const TString& name, int params, int argCount,
                                        uint8_t* size) {
    if (argCount > kMaxParticleArgs) {
        LogPrintf("CompileParam: %s takes at most %d parameters, not %d; the statement is dropped", name.CStr(),
                  kMaxParticleArgs, argCount);
        return false;
    }
    TParticleStreamEntry entry;
    entry.mArgCount = static_cast<uint8_t>(argCount);
    if (lua_istable(state, params)) {
        PushCompilerName(state, kNameCompileParameters);
        lua_gettable(state, LUA_GLOBALSINDEX);
        lua_pushvalue(state, params);
        lua_call(state, 1, 1);
        const int sizes = lua_gettop(state);
        for (int i = 0; i < argCount && lua_istable(state, sizes); ++i) {
            lua_rawgeti(state, sizes, i + 1);
            entry.mArgSizes[i] = SizeByte(state, -1);
            lua_pop(state, 1);
        }
    }
    entry.mFunction = CreateFunction(name);
    if (!entry.mFunction || mStatementRefused) return false;
    *size = entry.mFunction->ResultSize(entry.mArgCount, entry.mArgSizes);
    mTempStream.push_back(std::move(entry));
    return true;
}

void TLuaParticleSystem::Accumulate(TParticleStream& into) {
    if (!mStatementRefused) into.insert(into.end(), mTempStream.begin(), mTempStream.end());
    mTempStream.clear();
    mStatementRefused = false;
    CollectStatementGarbage();
}

// The value tables of a statement are garbage once it is compiled. Collected every few
// kilobytes of them, the next statements' tables are made from the same freed blocks instead
// of piling up in the state's heap until the set-up ends (with 150 systems alive that slack
// is megabytes); a collection of a state this small takes microseconds.
void TLuaParticleSystem::CollectStatementGarbage() {
    lua_State* state = mScript->GetState();
    if (lua_getgccount(state) < mCollectAtKb) return;
    lua_setgcthreshold(state, 0);
    mCollectAtKb = lua_getgccount(state) + kStatementGarbageKb;
}

void TLuaParticleSystem::AccumulateInitStream() { Accumulate(mInitStream); }

void TLuaParticleSystem::AccumulateAnimStream() { Accumulate(mAnimStream); }
