#pragma once
// One particle effect: a pool of particles, a renderer, and a script state of its own in
// which the effect's script declares the particle's members, writes its set-up and animation
// statements (compiled into streams that run for every particle), spawns particles and is
// called at every step with the elapsed time.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/TString.h"
#include "core/Vector.h"
#include "particles/ParticleBatch.h"
#include "particles/ParticleRandom.h"
#include "particles/ParticleStream.h"
#include "particles/TParticleCollection.h"
#include "script/lua/lua.h"

class TParticleRenderer;
struct TParticleRef;
class TScript;
class TScriptCode;

// A member handle: the low 16 bits a signed float offset into the particle (negative: the
// complement of a parameter function's index), the high 16 bits the size in floats.
using TParticleMember = uint32_t;

class TLuaParticleSystem {
public:
    // Draws through `renderer` (kept by the caller), or through a 2D renderer of its own.
    explicit TLuaParticleSystem(TParticleRenderer* renderer = nullptr);
    virtual ~TLuaParticleSystem();
    TLuaParticleSystem(const TLuaParticleSystem&) = delete;
    TLuaParticleSystem& operator=(const TLuaParticleSystem&) = delete;

    // Runs the effect: a name containing ".lua" is a script file (found through the file
    // layer, compiled once and shared through the chunk cache), anything else is script
    // text. False when the file is missing or does not compile.
    virtual bool Load(const TString& name);
    // Calls the script's Update with the step in seconds, then animates every particle.
    virtual void Update(int ms);
    // Runs the animation stream over every live particle; the expired ones are freed. A
    // stream that does the same to every particle runs as a batch program.
    void Animate(int ms);
    void Draw(const TVec3& offset);

    // Makes `function` (kept alive by the caller for the life of the system) the script
    // global `name`, a member that evaluates the function. Returns its member offset.
    int AddParameter(const TString& name, TParticleFunction* function);
    // Makes the command `name` known to the compiler and defines the script function `name`,
    // which builds a value of that command.
    void RegisterFunctionType(const TString& name, TParticleFactory factory);
    // A new function for the command, or empty (alerted "Type not found") without a factory.
    std::shared_ptr<TParticleFunction> CreateFunction(const TString& name);

    TScript& GetScript() { return *mScript; }
    TParticleRenderer& GetRenderer() { return *mRenderer; }
    const TParticleCollection& GetCollection() const { return mCollection; }
    const TParticleStream& GetInitStream() const { return mInitStream; }
    const TParticleStream& GetAnimStream() const { return mAnimStream; }
    int GetFloatsPerParticle() const { return mFloatsPerParticle; }
    const std::vector<uint8_t>& GetMemberSizes() const { return mMemberSizes; }
    // Set by the script's Done(), cleared by Load: the effect's own mark that it has ended.
    bool IsDone() const { return mDone; }
    // Opacity of the whole effect, handed to the renderer.
    void SetAlpha(float alpha) { mAlpha = alpha; }

private:
    void InitScript();
    void RegisterScriptFunctions();
    // The script function `name`, which builds a value of that command.
    void DefineCommandFunction(const char* name);
    // The factory of a command: one this system registered, else the engine's own.
    TParticleFactory FindFactory(const TString& name) const;
    void RunLibrary();
    void CallUpdate(int ms);
    void ReleaseSetUpMemory();
    void SetUpParticle(TParticleRef& particle, uint32_t time) const;
    // The animation stream as a batch program, or null when it must run particle by particle.
    const TParticleBatchProgram* AnimProgram();

    // The script functions.
    void SetRendererOption1(TString name, float value);
    void SetNumParticles(int count);
    void SetTextureName(TString name);
    void CreateParticles(float n);
    int Allocate(lua_State* state);
    int CompileParam(lua_State* state);
    int GetParticleMemberParts(lua_State* state);
    void AccumulateInitStream();
    void AccumulateAnimStream();
    void Done();

    // The names the compiler looks up for every value, kept in the registry from the set-up
    // on, so that they are pushed without being hashed and found in the string table again.
    enum TCompilerName { kNameCmd, kNameParams, kNameCompileParameters, kCompilerNames };
    void KeepCompilerNames(lua_State* state);
    void PushCompilerName(lua_State* state, TCompilerName name) const;

    void PushMember(lua_State* state, TParticleMember member);
    bool ReadMember(lua_State* state, int index, TParticleMember* member);
    // Appends the value's entries to the statement being compiled; false (and the statement
    // marked as refused) when it compiles to nothing.
    bool CompileValue(lua_State* state, int index, uint8_t* size);
    bool CompileTable(lua_State* state, int index, uint8_t* size);
    bool CompileCommand(lua_State* state, const TString& name, int params, int argCount, uint8_t* size);
    void Accumulate(TParticleStream& into);
    void CollectStatementGarbage();

    // First: every particle function may draw from the generator while the system lives.
    TParticleRandomHold mRandomHold;
    std::unique_ptr<TParticleRenderer> mOwnedRenderer;
    TParticleRenderer* mRenderer;
    TParticleCollection mCollection;
    std::unique_ptr<TScript> mScript;
    std::shared_ptr<TScriptCode> mCode;
    TString mFolder;
    uint8_t mFloatsPerParticle = 0;
    std::vector<uint8_t> mMemberSizes;
    std::vector<TParticleFunction*> mParameters;
    // Commands registered after construction; the engine's own are in a table shared by all.
    std::map<TString, TParticleFactory> mFactories;
    TParticleStream mInitStream;
    TParticleStream mAnimStream;
    TParticleBatchProgram mAnimProgram;
    // The lengths of the animation stream and of the member list it was compiled for.
    std::optional<std::pair<std::size_t, std::size_t>> mAnimProgramFor;
    // What CompileParam made since the last accumulate: one statement.
    TParticleStream mTempStream;
    // Some part of that statement compiled to nothing: it is dropped whole.
    bool mStatementRefused = false;
    // CompileParam calls in progress: values nest.
    int mCompileDepth = 0;
    // The registry references of the compiler's names.
    int mCompilerNameRefs[kCompilerNames] = {};
    float mAlpha = 1.0f;
    bool mDone = false;
    float mSpawnAccumulator = 0;
    // The script's heap size (KB) up to which the set-up runs without a collection.
    static constexpr int kSetUpGarbageKb = 64;
    // The script's heap size (KB) at which the garbage of compiled statements is collected.
    static constexpr int kStatementGarbageKb = 4;
    int mCollectAtKb = 0;
};
