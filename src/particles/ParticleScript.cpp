// The particle system's script state: its set-up, and the functions the particle library and
// effect scripts call.

#include <cstdint>
#include <cstring>

#include "core/Log.h"
#include "graphics/TTexture.h"
#include "particles/ParticleFunctions.h"
#include "particles/ParticleLibrary.h"
#include "particles/ParticleStack.h"
#include "particles/TLuaParticleSystem.h"
#include "particles/TParticleRenderer.h"
#include "script/LuaObjectWrapper.h"
#include "script/Script.h"
#include "script/ScriptBinding.h"
#include "script/lua/lauxlib.h"
#include "script/lua/lualib.h"

namespace {

// The registry key of the metatable that every member handle gets, so that a handle is told
// from any other userdata even when a script replaces the global ParticleMemberMT.
const char kMemberMetatableKey = 0;

// A particle has at most this many members: the particle reference's offset table.
constexpr size_t kMaxMembers = kMaxParticleFloats;

// What the script function of a registered command does: CreateValue(name, arg), with the
// call's arguments as the table `arg` of a vararg function (their count in "n").
int BuildCommandValue(lua_State* state) {
    const int n = lua_gettop(state);
    lua_pushstring(state, "CreateValue");
    lua_gettable(state, LUA_GLOBALSINDEX);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_newtable(state);
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(state, i);
        lua_rawseti(state, -2, i);
    }
    lua_pushstring(state, "n");
    lua_pushnumber(state, n);
    lua_rawset(state, -3);
    lua_call(state, 2, LUA_MULTRET);
    return lua_gettop(state) - n;
}

// The engine's own commands: the operators and accessors of values and members, then the
// ones scripts also call by name, in the order their script functions are defined.
struct TBuiltInCommand {
    const char* name;
    TParticleFactory factory;
    bool scripted;
};
constexpr TBuiltInCommand kBuiltInCommands[] = {
    {"assign", &FAssign::Create, false},
    {"lt", &FLt::Create, false},
    {"le", &FLe::Create, false},
    {"add", &FAdd::Create, false},
    {"mul", &FMul::Create, false},
    {"div", &FDiv::Create, false},
    {"sub", &FSub::Create, false},
    {"index", &FIndex::Create, false},
    {"newindex", &FNewIndex::Create, false},
    {"fTimeScale", &FTimeScale::Create, true},
    {"fAge", &FAge::Create, true},
    {"fPick", &FPick::Create, true},
    {"fFade", &FFade::Create, true},
    {"f2dRadius", &F2dRadius::Create, true},
    {"f2dRotation", &F2dRotation::Create, true},
    {"fVec", &FVec::Create, true},
    {"fRange", &FRange::Create, true},
    {"fExpire", &FExpire::Create, true},
    {"fLess", &FLt::Create, true},
    {"fLessEqual", &FLe::Create, true},
};

// Read as unsigned, as the generator's own words are.
double ScriptRandomRange(int lo, int hi) { return static_cast<uint32_t>(gRandom->RandomRange(lo, hi)); }
float ScriptRandomFloat() { return gRandom->RandomFloat(); }

}  // namespace

void TLuaParticleSystem::InitScript() {
    // The set-up leaves a few KB of garbage, which the first statement's collection takes
    // (see CollectStatementGarbage): a collection before then would walk the libraries for
    // nothing, and one would come at a quarter of the way in. A game keeps dozens of systems
    // alive at once, all made on the game's thread: sharing one pool, the blocks each frees
    // in its set-up are made into the next one's instead of lying free in every state.
    lua_State* state = lua_openshared();
    if (state) lua_setgcthreshold(state, kSetUpGarbageKb);
    mScript = std::make_unique<TScript>(state);
    state = mScript->GetState();
    TLuaStackGuard guard(state);
    luaopen_math(state);
    KeepCompilerNames(state);
    mFloatsPerParticle = 0;

    // The engine's own commands are found in one table shared by every system; only the
    // script functions of the named ones are made in each state.
    for (const TBuiltInCommand& command : kBuiltInCommands)
        if (command.scripted) DefineCommandFunction(command.name);

    lua_pushstring(state, "ParticleMemberMT");
    lua_newtable(state);
    lua_pushlightuserdata(state, const_cast<char*>(&kMemberMetatableKey));
    lua_pushvalue(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
    lua_settable(state, LUA_GLOBALSINDEX);

    RegisterScriptFunctions();
    RunLibrary();
}

void TLuaParticleSystem::RegisterScriptFunctions() {
    lua_State* state = mScript->GetState();
    RegisterMethod(state, "SetRendererOption1", this, &TLuaParticleSystem::SetRendererOption1);
    RegisterMethod(state, "SetNumParticles", this, &TLuaParticleSystem::SetNumParticles);
    RegisterMethod(state, "_SetTexture", this, &TLuaParticleSystem::SetTextureName);
    RegisterMethod(state, "CreateParticles", this, &TLuaParticleSystem::CreateParticles);
    RegisterRawMethod(state, "Allocate", this, &TLuaParticleSystem::Allocate);
    RegisterFunction(state, "RandomRange", &ScriptRandomRange);
    RegisterFunction(state, "RandomFloat", &ScriptRandomFloat);
    RegisterRawMethod(state, "CompileParam", this, &TLuaParticleSystem::CompileParam);
    RegisterRawMethod(state, "GetParticleMemberParts", this, &TLuaParticleSystem::GetParticleMemberParts);
    RegisterMethod(state, "AccumulateInitStream", this, &TLuaParticleSystem::AccumulateInitStream);
    RegisterMethod(state, "AccumulateAnimStream", this, &TLuaParticleSystem::AccumulateAnimStream);
    RegisterMethod(state, "Done", this, &TLuaParticleSystem::Done);
}

void TLuaParticleSystem::RunLibrary() {
    lua_State* state = mScript->GetState();
    TLuaStackGuard guard(state);
    if (luaL_loadbuffer(state, reinterpret_cast<const char*>(kParticleLibraryChunk), kParticleLibraryChunkSize,
                        "particles.lua") != 0) {
        LogPrintf("particles.lua does not load: %s", lua_tostring(state, -1));
        return;
    }
    mScript->RunFunction(0, 0);
}

void TLuaParticleSystem::RegisterFunctionType(const TString& name, TParticleFactory factory) {
    mFactories[name] = factory;
    DefineCommandFunction(name.CStr());
}

void TLuaParticleSystem::DefineCommandFunction(const char* name) {
    lua_State* state = mScript->GetState();
    TLuaStackGuard guard(state);
    lua_pushstring(state, name);
    lua_pushstring(state, name);
    lua_pushcclosure(state, &BuildCommandValue, 1);
    lua_settable(state, LUA_GLOBALSINDEX);
}

TParticleFactory TLuaParticleSystem::FindFactory(const TString& name) const {
    // What this system registered comes first: it may replace an engine command.
    auto found = mFactories.find(name);
    if (found != mFactories.end()) return found->second;
    for (const TBuiltInCommand& command : kBuiltInCommands)
        if (std::strcmp(command.name, name.CStr()) == 0) return command.factory;
    return nullptr;
}

std::shared_ptr<TParticleFunction> TLuaParticleSystem::CreateFunction(const TString& name) {
    if (TParticleFactory factory = FindFactory(name)) return factory();
    // The name goes to _ALERT as a value, never into script text.
    lua_State* state = mScript->GetState();
    TLuaStackGuard guard(state);
    lua_pushstring(state, "_ALERT");
    lua_rawget(state, LUA_GLOBALSINDEX);
    lua_pushstring(state, TString::Format("Type not found: %s", name.CStr()).CStr());
    if (lua_pcall(state, 1, 0, 0) != 0) LogPrintf("Type not found: %s", name.CStr());
    return nullptr;
}

int TLuaParticleSystem::AddParameter(const TString& name, TParticleFunction* function) {
    // Parameter offsets are negative 16-bit numbers.
    if (!function || mParameters.size() >= 32768) {
        LogPrintf("AddParameter %s: refused", name.CStr());
        return 0;
    }
    mParameters.push_back(function);
    const int offset = -static_cast<int>(mParameters.size());
    lua_State* state = mScript->GetState();
    TLuaStackGuard guard(state);
    lua_pushstring(state, name.CStr());
    PushMember(state, static_cast<uint16_t>(offset) | uint32_t{function->ResultSize(0, nullptr)} << 16);
    lua_settable(state, LUA_GLOBALSINDEX);
    return offset;
}

void TLuaParticleSystem::PushMember(lua_State* state, TParticleMember member) {
    lua_pushwindowref(state, reinterpret_cast<void*>(static_cast<uintptr_t>(member)));
    lua_pushlightuserdata(state, const_cast<char*>(&kMemberMetatableKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
    lua_setmetatable(state, -2);
}

bool TLuaParticleSystem::ReadMember(lua_State* state, int index, TParticleMember* member) {
    if (lua_type(state, index) != LUA_TUSERDATA || !lua_getmetatable(state, index)) return false;
    lua_pushlightuserdata(state, const_cast<char*>(&kMemberMetatableKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
    const bool isMember = lua_rawequal(state, -1, -2) != 0;
    lua_pop(state, 2);
    if (isMember) *member = static_cast<TParticleMember>(reinterpret_cast<uintptr_t>(lua_touserdata(state, index)));
    return isMember;
}

int TLuaParticleSystem::Allocate(lua_State* state) {
    const uint8_t n = TScriptArg<uint8_t>::Get(state, 1);
    if (mFloatsPerParticle + n > kMaxParticleFloats - 1 || mMemberSizes.size() >= kMaxMembers) {
        LogPrintf("Allocate: a particle holds at most %d floats in %d members", kMaxParticleFloats - 1,
                  static_cast<int>(kMaxMembers));
        return 0;
    }
    PushMember(state, mFloatsPerParticle | uint32_t{n} << 16);
    mFloatsPerParticle = static_cast<uint8_t>(mFloatsPerParticle + n);
    mMemberSizes.push_back(n);
    // Records already made have no room for the new member: the pool is made again, as large
    // as it was, with records that hold it.
    if (mCollection.HasRecords() && mFloatsPerParticle > mCollection.GetFloatsPerRecord()) {
        if (mCollection.GetLiveCount() > 0)
            LogPrintf("Allocate: the particle pool is made again for the new member; %d live particles are gone",
                      mCollection.GetLiveCount());
        SetNumParticles(mCollection.GetCapacity());
    }
    return 1;
}

int TLuaParticleSystem::GetParticleMemberParts(lua_State* state) {
    TParticleMember member = 0;
    if (!ReadMember(state, 1, &member)) return 0;
    lua_pushnumber(state, static_cast<int16_t>(member & 0xFFFF));
    lua_pushnumber(state, member >> 16);
    return 2;
}

void TLuaParticleSystem::SetRendererOption1(TString name, float value) { mRenderer->SetOption(name, value); }

void TLuaParticleSystem::SetTextureName(TString name) {
    // No name, no picture: the renderer then draws nothing, and nothing tries to load.
    mRenderer->SetTexture(name.IsEmpty() ? nullptr : TTexture::Get(mFolder + name));
}

void TLuaParticleSystem::Done() { mDone = true; }
