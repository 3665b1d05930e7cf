// The board's explosions: 150 particle systems, each with its own script state, running an
// explosion script with 40 live particles. BM_CreateExplosionSystems times making and loading
// them (and counts the heap they take); BM_AnimateMachineVsPlainLoop runs the compiled
// particle statements beside the same arithmetic written as a plain loop over the same
// records, and beside the stack machine that runs them one particle at a time (what a stream
// that cannot run as a batch costs); BM_UpdateAndDrawFrame is one frame of all of it: the
// scripts' Update, the animation and the drawing into an 800x600 frame.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "BenchDisplayHost.h"
#include "core/FileMap.h"
#include "core/TAssetManager.h"
#include "graphics/TPlatform.h"
#include "graphics/TRenderer.h"
#include "graphics/TTexture.h"
#include "particles/T2dParticleRenderer.h"
#include "particles/TLuaParticleSystem.h"
#include "particles/TParticleFunction.h"
#include "particles/ParticleStack.h"
#include "particles/ParticleStream.h"
#include "script/Script.h"
#include "script/lua/lua.h"

namespace {

constexpr int kSystems = 150;
constexpr int kLiveParticles = 40;
constexpr int kStepMs = 16;

// Sparks thrown from the flying explosion point: each starts on a small ring about it, flies
// outwards, falls, spins and fades from gold to nothing. LIFE is the spark's lifetime.
std::string ExplosionScript(const std::string& life) {
    return R"(
SetBlendMode(kBlendAdditiveAlpha)
pVelocity = Allocate(2)
pAge = Allocate(1)
pLife = Allocate(1)
SetNumParticles(40)
pPosition:Init(dLocus + f2dRadius(4))
pVelocity:Init(f2dRadius(fRange(30, 90)))
pScale:Init(fPick(0.5, 0.75, 1))
pLife:Init()" +
           life + R"()
pAge:Anim(pAge + fAge())
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pVelocity:Anim(pVelocity + fTimeScale(Vec2(0, 120)))
pUp:Anim(f2dRotation(pAge * 0.01))
pColor:Anim(fFade(pAge, Color(1, 0.9, 0.5, 1), 300, Color(1, 0.6, 0.2, 0.8), 500, Color(1, 0.4, 0.1, 0)))
Anim(fExpire(fGreater(pAge, pLife)))
local due = NewParticleGenerator()
function Update(seconds)
    CreateParticles(due(80, seconds * 1000))
end
)";
}

// The explosion point, as the board's locus feeds it.
struct TPoint final : TParticleFunction {
    uint8_t ResultSize(uint8_t, const uint8_t*) const override { return 2; }
    bool Evaluate(TParticleRef*, TParticleStack* stack) const override {
        const float p[2] = {400, 300};
        return stack->Push(p, 2);
    }
};

class TExplosions {
public:
    explicit TExplosions(const std::string& life) : mScript(ExplosionScript(life)) {
        SetAssetManager(&mAssets);
        RegisterMemoryFile("gamepiece/spinshine.lua", mScript.data(), mScript.size());
    }
    ~TExplosions() {
        mSystems.clear();
        RegisterMemoryFile("gamepiece/spinshine.lua", nullptr, 0);
        SetAssetManager(nullptr);
    }
    void Create() {
        for (int i = 0; i < kSystems; ++i) {
            auto system = std::make_unique<TLuaParticleSystem>();
            system->AddParameter("dLocus", &mPoint);
            system->Load("gamepiece/spinshine.lua");
            mSystems.push_back(std::move(system));
        }
    }
    std::vector<std::unique_ptr<TLuaParticleSystem>> mSystems;

private:
    std::string mScript;
    TAssetManager mAssets;
    TPoint mPoint;
};

// What the process pays for its heap: the anonymous memory resident in it (the pages the
// heap and its mappings have touched), from /proc/self/status.
size_t ResidentAnonymousBytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    size_t kb = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "RssAnon: %zu kB", &kb) == 1) break;
    std::fclose(status);
    return kb * 1024;
}

// What the C library has handed out, the blocks it maps on its own included: what the
// figures before this measure counted (without the mapped blocks).
size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// MB and KB_per_system are the growth of the resident anonymous memory across the creation:
// what a player's process pays. Each creation starts from a heap that has given its free pages
// back (malloc_trim), so pages freed by the iteration before neither hide the cost nor add to
// it. heap_KB_per_system is the growth of the blocks in use by the C library's count;
// script_KB_per_system what each state's collector counts as in use once its Load is done
// (whole KB, as the interpreter reports it): the rest of the resident growth is the C++ side
// and the small-block pool's free and untouched space.
void BM_CreateExplosionSystems(benchmark::State& state) {
    size_t resident = 0, heap = 0, script = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto explosions = std::make_unique<TExplosions>("fRange(400, 800)");
        malloc_trim(0);
        const size_t residentBefore = ResidentAnonymousBytes();
        const size_t heapBefore = HeapInUse();
        state.ResumeTiming();
        explosions->Create();
        state.PauseTiming();
        resident = ResidentAnonymousBytes() - residentBefore;
        heap = HeapInUse() - heapBefore;
        script = 0;
        for (const auto& system : explosions->mSystems)
            script += static_cast<size_t>(lua_getgccount(system->GetScript().GetState()));
        explosions.reset();
        state.ResumeTiming();
    }
    state.counters["MB"] = static_cast<double>(resident) / (1024.0 * 1024.0);
    state.counters["KB_per_system"] = static_cast<double>(resident) / 1024.0 / kSystems;
    state.counters["heap_KB_per_system"] = static_cast<double>(heap) / 1024.0 / kSystems;
    state.counters["script_KB_per_system"] = static_cast<double>(script) / kSystems;
}
BENCHMARK(BM_CreateExplosionSystems)->Unit(benchmark::kMillisecond);

// The animation statements of the script, written out by hand over the same records.
struct TPlainSpark {
    float* p;
};

void PlainAnimate(std::vector<float>& floats, int count, int stride, int ms) {
    const float time = static_cast<float>(ms);
    const float colours[3][4] = {{1, 0.9f, 0.5f, 1}, {1, 0.6f, 0.2f, 0.8f}, {1, 0.4f, 0.1f, 0}};
    const float durations[2] = {300, 500};
    for (int i = 0; i < count; ++i) {
        float* p = floats.data() + static_cast<size_t>(i) * stride;
        p[12] = p[12] + time;
        p[0] = p[0] + p[10] * time / 1000.0f;
        p[1] = p[1] + p[11] * time / 1000.0f;
        p[11] = p[11] + 120.0f * time / 1000.0f;
        const double angle = p[12] * 0.01f;
        p[2] = static_cast<float>(std::cos(angle));
        p[3] = static_cast<float>(std::sin(angle));
        float t = p[12];
        int segment = 0;
        while (segment < 2 && durations[segment] <= t) t -= durations[segment++];
        if (segment == 2) {
            for (int k = 0; k < 4; ++k) p[5 + k] = colours[2][k];
        } else {
            const float f = t / durations[segment];
            for (int k = 0; k < 4; ++k)
                p[5 + k] = colours[segment][k] + f * (colours[segment + 1][k] - colours[segment][k]);
        }
        if (p[12] > p[13]) p[9] = -1;  // stands for the expiry, which never comes here
    }
}

void BM_AnimateMachineVsPlainLoop(benchmark::State& state) {
    // Sparks that outlive the run, so that every step animates all 40 of each system.
    TExplosions explosions("1e9");
    explosions.Create();
    for (auto& system : explosions.mSystems) {
        for (int i = 0; i < 3; ++i) system->Update(1000);
        if (system->GetCollection().GetLiveCount() != kLiveParticles) state.SkipWithError("not 40 live particles");
    }
    const int stride = explosions.mSystems[0]->GetCollection().GetFloatsPerRecord();
    std::vector<std::vector<float>> plain;
    for (auto& system : explosions.mSystems) {
        const TParticleCollection& pool = system->GetCollection();
        std::vector<float> floats;
        for (int i = pool.FirstLive(); i != TParticleCollection::kNone; i = pool.NextLive(i))
            floats.insert(floats.end(), pool.Record(i), pool.Record(i) + stride);
        plain.push_back(std::move(floats));
    }
    std::vector<TParticleCollection> stackPools;
    for (auto& system : explosions.mSystems) stackPools.push_back(system->GetCollection());
    TParticleRef particle;
    const std::vector<uint8_t>& members = explosions.mSystems[0]->GetMemberSizes();
    particle.SetMembers(0, members.data(), static_cast<int>(members.size()));
    particle.mTime = kStepMs;
    TParticleStack stack;
    double machineSeconds = 0, plainSeconds = 0, stackSeconds = 0;
    using TClock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto start = TClock::now();
        for (auto& system : explosions.mSystems) system->Animate(kStepMs);
        const auto middle = TClock::now();
        for (auto& floats : plain) PlainAnimate(floats, kLiveParticles, stride, kStepMs);
        const auto end = TClock::now();
        benchmark::DoNotOptimize(plain.back().data());
        machineSeconds += std::chrono::duration<double>(middle - start).count();
        plainSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double frames = static_cast<double>(state.iterations());
    // Timed apart, so that its records do not push the others out of the caches.
    const auto stackStart = TClock::now();
    for (int64_t frame = 0; frame < state.iterations(); ++frame)
        for (size_t i = 0; i < stackPools.size(); ++i)
            AnimateParticles(explosions.mSystems[i]->GetAnimStream(), stackPools[i], particle, stack);
    stackSeconds = std::chrono::duration<double>(TClock::now() - stackStart).count();
    state.counters["machine_us"] = machineSeconds / frames * 1e6;
    state.counters["plain_us"] = plainSeconds / frames * 1e6;
    state.counters["ratio"] = machineSeconds / plainSeconds;
    state.counters["stack_machine_us"] = stackSeconds / frames * 1e6;
}
BENCHMARK(BM_AnimateMachineVsPlainLoop)->Unit(benchmark::kMillisecond);

void BM_UpdateAndDrawFrame(benchmark::State& state) {
    bench::TBenchHost host(800, 600);
    SetDisplayHost(&host);
    TRenderer* renderer = TRenderer::GetInstance();
    TPlatform::GetInstance()->SetDisplay(800, 600, false, true, true, false);
    RegisterTextureLoader();
    {
        std::shared_ptr<TTexture> spark = TTexture::Create(8, 8, true);
        TExplosions explosions("fRange(400, 800)");
        explosions.Create();
        for (auto& system : explosions.mSystems) {
            static_cast<T2dParticleRenderer&>(system->GetRenderer()).SetTexture(spark);
            for (int i = 0; i < 60; ++i) system->Update(kStepMs);
        }
        int live = 0;
        for (auto _ : state) {
            renderer->BeginDraw(true);
            renderer->Begin2d();
            live = 0;
            for (auto& system : explosions.mSystems) {
                system->Update(kStepMs);
                system->Draw(TVec3(0, 0, 0));
                live += system->GetCollection().GetLiveCount();
            }
            renderer->End2d();
            renderer->EndDraw(true);
        }
        state.counters["live_particles"] = live;
    }
    TRenderer::Destroy();
    SetDisplayHost(nullptr);
}
BENCHMARK(BM_UpdateAndDrawFrame)->Unit(benchmark::kMillisecond);

}  // namespace
