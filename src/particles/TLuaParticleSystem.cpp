#include "particles/TLuaParticleSystem.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/File.h"
#include "core/Log.h"
#include "particles/ParticleStack.h"
#include "particles/T2dParticleRenderer.h"
#include "script/LuaObjectWrapper.h"
#include "script/Script.h"
#include "script/ScriptCode.h"

namespace {

// The text the step would run as script source, "Update(%f);" with the seconds: only shown
// in error reports, and made in the C locale whatever the process's locale is.
TString UpdateText(int ms) {
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, ms / 1000.0, std::chars_format::fixed, 6).ptr;
    return TString("Update(") + TString(digits, static_cast<unsigned>(end - digits)) + ");";
}

}  // namespace

TLuaParticleSystem::TLuaParticleSystem(TParticleRenderer* renderer) : mRenderer(renderer) {
    if (!mRenderer) {
        mOwnedRenderer = std::make_unique<T2dParticleRenderer>();
        mRenderer = mOwnedRenderer.get();
    }
    InitScript();
}

// The script state goes first: its closures point into this object.
TLuaParticleSystem::~TLuaParticleSystem() { mScript.reset(); }

bool TLuaParticleSystem::Load(const TString& name) {
    mSpawnAccumulator = 0;
    if (name.Find(".lua") >= 0) {
        if (!FileExists(name)) return false;
        const int slash = name.FindChar('/', TString::kBackwards);
        mFolder = slash >= 0 ? name.Substr(0, slash + 1) : TString();
        TString errorText;
        mCode = TScriptCode::Get(name, mFolder + "?;assets/?;assets/fx/?", &errorText);
        if (!mCode) {
            LogPrintf("Particle script %s does not compile: %s", name.CStr(), errorText.CStr());
            return false;
        }
        mScript->DoLuaString(mCode->GetCode(), mCode->GetLength());
    } else {
        mScript->DoLuaString(name);
    }
    mDone = false;
    ReleaseSetUpMemory();
    return true;
}

// An effect's set-up builds many value tables that it has compiled and dropped by the time
// it ends, and grows the streams in steps: with dozens of systems alive at once, both are
// worth giving back before the effect starts to run.
void TLuaParticleSystem::ReleaseSetUpMemory() {
    lua_setgcthreshold(mScript->GetState(), 0);
    mInitStream.shrink_to_fit();
    mAnimStream.shrink_to_fit();
    TParticleStream().swap(mTempStream);
}

void TLuaParticleSystem::Update(int ms) {
    CallUpdate(ms);
    Animate(ms);
}

// The step runs as if the text "Update(seconds);" were run, without compiling that text for
// every system at every step: the global function is called directly, and a failure is
// reported with that text. Anything but a function there takes the text's own way, so its
// errors read the same.
void TLuaParticleSystem::CallUpdate(int ms) {
    lua_State* state = mScript->GetState();
    TLuaStackGuard guard(state);
    lua_pushstring(state, "Update");
    lua_rawget(state, LUA_GLOBALSINDEX);
    if (!lua_isfunction(state, -1)) {
        mScript->DoLuaString(UpdateText(ms));
        return;
    }
    lua_pushnumber(state, ms / 1000.0);
    if (mScript->RunFunction(1, 0) != 0) mScript->ReportRunError(UpdateText(ms));
}

void TLuaParticleSystem::SetUpParticle(TParticleRef& particle, uint32_t time) const {
    particle.SetMembers(0, mMemberSizes.data(), static_cast<int>(mMemberSizes.size()));
    particle.mTime = time;
}

void TLuaParticleSystem::Animate(int ms) {
    if (mCollection.GetLiveCount() == 0) return;
    if (const TParticleBatchProgram* program = AnimProgram()) {
        program->Run(mCollection, static_cast<uint32_t>(ms));
        return;
    }
    TParticleRef particle;
    SetUpParticle(particle, static_cast<uint32_t>(ms));
    TParticleStack stack(mParameters);
    AnimateParticles(mAnimStream, mCollection, particle, stack);
}

// Streams and members only ever grow, so their lengths tell whether the program still is the
// stream's.
const TParticleBatchProgram* TLuaParticleSystem::AnimProgram() {
    const std::pair<std::size_t, std::size_t> compiledFor{mAnimStream.size(), mMemberSizes.size()};
    if (!mAnimProgramFor || *mAnimProgramFor != compiledFor) {
        mAnimProgramFor = compiledFor;
        TParticleRef particle;
        SetUpParticle(particle, 0);
        mAnimProgram.Compile(mAnimStream, particle.FloatCount());
    }
    return mAnimProgram.IsCompiled() ? &mAnimProgram : nullptr;
}

void TLuaParticleSystem::CreateParticles(float n) {
    if (!mCollection.HasRecords() || !std::isfinite(n)) return;
    mSpawnAccumulator += n;
    const int floats = mCollection.GetFloatsPerRecord();
    const int defaults = std::min(mRenderer->GetDefaultParticleSize(), floats);
    TParticleRef particle;
    SetUpParticle(particle, 0);
    TParticleStack stack(mParameters);
    while (mSpawnAccumulator > 0) {
        mSpawnAccumulator -= 1;
        const int record = mCollection.Spawn();
        if (record == TParticleCollection::kNone) break;
        float* p = mCollection.Record(record);
        std::fill(p, p + floats, 0.0f);
        std::copy(mRenderer->GetDefaultParticle(), mRenderer->GetDefaultParticle() + defaults, p);
        // Whatever the set-up does to the alive flag, every spawned particle lives.
        particle.mData = p;
        RunParticleStream(mInitStream, particle, stack);
    }
}

void TLuaParticleSystem::Draw(const TVec3& offset) {
    if (mCollection.GetLiveCount() == 0) return;
    mRenderer->Render(offset, mAlpha, mCollection);
}

void TLuaParticleSystem::SetNumParticles(int count) {
    // Every record has room for the renderer's default particle, which it reads, even when
    // the script declared fewer members.
    const int floats = std::max<int>(mFloatsPerParticle, mRenderer->GetDefaultParticleSize());
    if (count > kMaxDrawnParticles) {
        LogPrintf("SetNumParticles: %d particles asked, %d made (what one draw call reaches)", count,
                  kMaxDrawnParticles);
        count = kMaxDrawnParticles;
    }
    mCollection.Init(std::max(count, 0), floats);
}
