// Whole particle systems: scripts run step by step, spawning, animating and expiring
// particles, with the library's helpers and the system's script functions.

#include "ParticleTestSupport.h"
#include "core/TAssetManager.h"
#include "graphics/assets/AssetTestSupport.h"
#include "particles/T2dParticleRenderer.h"
#include "particles/ParticleFunctions.h"
#include "particles/TParticleRenderer.h"

namespace particletest {
namespace {

using TRecords = std::vector<std::vector<float>>;

// Position, up, scale, colour, frame, then the script's velocity and age.
std::vector<float> Particle(float x, float y, std::vector<float> colour, float vx, float vy, float age) {
    // Up (0, -1) and scale 1 are values the script below leaves alone. The ten renderer floats
    // come first, so velocity sits at 10 and 11 and age at 12.
    return {x, y, 0, -1, 1, colour[0], colour[1], colour[2], colour[3], 0, vx, vy, age};
}

// The order of the Anim lines matters, as each one sees what the lines before it wrote. The age
// grows first, so colour and expiry use the new age. The position moves before the velocity
// changes: in its first 250 ms step a spark goes from (100, 50) to 100 + 40 * 0.25 = 110 and 50 -
// 80 * 0.25 = 30, and only then does its y velocity become -80 + 400 * 0.25 = 20. With the two
// swapped, y would come out as 55.
const char kFallingSparks[] = R"(
SetNumParticles(3)
pVelocity = Allocate(2)
pAge = Allocate(1)
pPosition:Init(Vec2(100, 50))
pVelocity:Init(Vec2(40, -80))
pAge:Anim(pAge + fAge())
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pVelocity:Anim(pVelocity + fTimeScale(Vec2(0, 400)))
pColor:Anim(fFade(pAge, Color(1, 1, 1, 1), 1000, Color(1, 0, 0, 0)))
Anim(fExpire(fGreater(pAge, 1000)))
spawns = 0
function Create() spawns = spawns + 1 end
function Update(seconds)
    elapsed = seconds
    if spawns < 4 then Spawn(1) end
end
)";

TEST_F(ParticleSystemTest, AScriptRunsStepByStepToExactParticleStates) {
    TLuaParticleSystem system;
    ASSERT_TRUE(system.Load(kFallingSparks));
    ASSERT_EQ(system.GetFloatsPerParticle(), 13);
    // The script's Update runs before the animation, so a spark has already aged one step when the
    // call that spawned it returns. After three calls the ages are 750, 500 and 250, oldest first,
    // since the live records are listed in spawn order.
    for (int step = 0; step < 3; ++step) system.Update(250);
    EXPECT_EQ(Global(system, "elapsed"), 0.25);
    EXPECT_EQ(LiveRecords(system, 13), (TRecords{Particle(130, 65, {1, .25f, .25f, .25f}, 40, 220, 750),
                                                 Particle(120, 35, {1, .5f, .5f, .5f}, 40, 120, 500),
                                                 Particle(110, 30, {1, .75f, .75f, .75f}, 40, 20, 250)}));
    // The fourth spawn finds the pool full; the first spark goes past 1000 ms in the fifth step.
    system.Update(250);
    system.Update(250);
    EXPECT_EQ(Global(system, "spawns"), 4);
    // At exactly 1000 ms the second spark is still there, because the expiry test is strictly
    // greater; its colour has reached the end of the fade.
    EXPECT_EQ(LiveRecords(system, 13), (TRecords{Particle(140, 120, {1, 0, 0, 0}, 40, 320, 1000),
                                                 Particle(130, 65, {1, .25f, .25f, .25f}, 40, 220, 750)}));
    system.Update(250);
    system.Update(250);
    EXPECT_EQ(system.GetCollection().GetLiveCount(), 0);
}

TEST_F(ParticleSystemTest, AnExpiredParticleIsFreeForTheNextSpawn) {
    TLuaParticleSystem system;
    system.Load(
        "SetNumParticles(2) pAge = Allocate(1) pAge:Anim(pAge + fAge()) Anim(fExpire(fGreater(pAge, 15)))"
        "pFrame:Init(RandomFloat() + 7)"
        "function Update() CreateParticles(1) end");
    system.Update(10);  // particle 0 spawned, age 10
    system.Update(10);  // particle 1 spawned; particle 0 reaches 20 and is freed
    system.Update(10);  // record 0 comes back; particle 1 is freed
    EXPECT_EQ(system.GetCollection().GetLiveCount(), 1);
    EXPECT_EQ(system.GetCollection().FirstLive(), 0);
    // The age follows the ten renderer floats, at offset 10. It reads 10 and not 30 because the
    // new particle starts from fresh values, not from the 20 the freed record held.
    EXPECT_EQ(system.GetCollection().Record(0)[10], 10);
}

TEST_F(ParticleSystemTest, SpawnsOweFractionsAndStopAtAFullPool) {
    struct TSpawns {
        const char* setUp;
        std::vector<float> rates;
        std::vector<int> live;  // after each call
    };
    // The rate is added to what is owed, and particles are spawned while the sum is above 0, each
    // taking off 1. With 2.5 per call, 2.5 spawns 3 and leaves -0.5, then 2.0 spawns 2 and leaves
    // 0, and the same two steps follow again: 3, 5, 8, 10. A negative rate is carried along too:
    // the third row owes 0, -2, -1 and then 1, so only its last call spawns.
    const TSpawns cases[] = {
        {"SetNumParticles(100)", {2.5f, 2.5f, 2.5f, 2.5f}, {3, 5, 8, 10}},
        {"SetNumParticles(100)", {0.3f, 0.3f, 0.3f, 0.3f}, {1, 1, 1, 2}},
        {"SetNumParticles(100)", {0, -2, 1, 2}, {0, 0, 0, 1}},
        // Four records for six: the loop stops with the sixth still owed.
        {"SetNumParticles(4)", {6}, {4}},
        // Without a pool nothing is spawned and nothing is owed.
        {"CreateParticles(10) SetNumParticles(20)", {1}, {1}},
        {"SetNumParticles(0)", {5}, {0}},
        {"SetNumParticles(-3)", {5}, {0}},
    };
    for (const TSpawns& c : cases) {
        TLuaParticleSystem system;
        system.Load(c.setUp);
        for (size_t i = 0; i < c.rates.size(); ++i) {
            RunText(system, "CreateParticles(" + std::to_string(c.rates[i]) + ")");
            EXPECT_EQ(system.GetCollection().GetLiveCount(), c.live[i]) << c.setUp << " call " << i;
        }
    }
}

TEST_F(ParticleSystemTest, TheOwedParticleOfAFullPoolComesWhenARecordIsFree) {
    TLuaParticleSystem system;
    // fExpire(1) holds for every particle, so a single animation step empties the pool.
    system.Load("SetNumParticles(4) Anim(fExpire(1)) CreateParticles(6)");
    system.Animate(16);
    ASSERT_EQ(system.GetCollection().GetLiveCount(), 0);
    // A rate of 0 adds nothing, so the particle that appears can only be the one still owed.
    RunText(system, "CreateParticles(0)");
    EXPECT_EQ(system.GetCollection().GetLiveCount(), 1);
}

TEST_F(ParticleSystemTest, InitRunsOnceAtSpawnAndAnimAtEveryStep) {
    TLuaParticleSystem system;
    system.Load("SetNumParticles(2) Init(fExpire(1)) pScale:Anim(pScale + 1) CreateParticles(1)");
    system.Animate(16);
    system.Animate(16);
    // Expired by its set-up, the particle lives on: only the animation pass frees.
    ASSERT_EQ(system.GetCollection().GetLiveCount(), 1);
    // Offset 4 is the scale: it starts at 1, and the two animation steps add 1 each.
    EXPECT_EQ(system.GetCollection().Record(0)[4], 3);
}

TEST_F(ParticleSystemTest, TheLibrarysHelpers) {
    TLuaParticleSystem system;
    RunText(system,
            "local g = NewParticleGenerator() a = g(30, 16) b = g(30, 16) c = g(30, 16) d = g(30, 17) "
            "e = ParticlesPerSecond(30, 16) "
            "local z = NewParticleGenerator() z0 = z(0, 16) z1 = z(1000, 16) "
            "local t = NewTimeout(100) t1 = tostring(t(50)) .. tostring(t(50)) .. tostring(t(50)) .. tostring(t(50)) "
            "r = RandomRange(-1, -1) f = RandomFloat() "
            "SetBlendMode(kBlendAdditiveAlpha, 3) "
            "v = Vec2(1, 2) c1 = v[1] + v[2] cmd = (v + v).cmd "
            "gt = fGreater(pScale, 1).cmd");
    // 16, 32, 48 ms: the third call spawns one and keeps 48 - 33 = 15 ms; 15 + 17 = 32 gives none.
    EXPECT_EQ(Global(system, "a"), 0);
    EXPECT_EQ(Global(system, "b"), 0);
    EXPECT_EQ(Global(system, "c"), 1);
    EXPECT_EQ(Global(system, "d"), 0);
    EXPECT_EQ(Global(system, "e"), 1);
    EXPECT_EQ(Global(system, "z0"), 0);
    // The time of the rate-0 call counts once there is a rate.
    EXPECT_EQ(Global(system, "z1"), 32);
    EXPECT_EQ(GlobalText(system, "t1"), "falsefalsefalsetrue");
    // The bounds pass through an unsigned 32-bit number, so -1 comes back as 2^32 - 1.
    EXPECT_EQ(Global(system, "r"), 4294967295.0);
    EXPECT_GE(Global(system, "f"), 0);
    EXPECT_LT(Global(system, "f"), 1);
    EXPECT_EQ(static_cast<T2dParticleRenderer&>(system.GetRenderer()).GetBlendMode(), 2);
    EXPECT_EQ(Global(system, "c1"), 3);
    // Adding two vector values does not compute a sum at once but gives a command, to be compiled
    // later, while v[1] still reads as a plain number.
    EXPECT_EQ(GlobalText(system, "cmd"), "add");
    // fGreater is expressed through fLess, so a stream holds no separate function for it.
    EXPECT_EQ(GlobalText(system, "gt"), "fLess");
    EXPECT_EQ(GlobalText(system, "kBlendMode"), "blendmode");
}

TEST_F(ParticleSystemTest, GravityGrowsTheVelocityEverySecond) {
    TLuaParticleSystem system;
    system.Load("SetUpGravity(40) pVelocity:Init(Vec2(1, 2)) SetNumParticles(1) CreateParticles(1)");
    system.Animate(500);
    EXPECT_EQ(LiveRecords(system, 12)[0][10], 1);
    // Gravity of 40 a second adds 20 to the y velocity in half a second, so 2 becomes 22, and x is
    // left alone.
    EXPECT_EQ(LiveRecords(system, 12)[0][11], 22);
}

TEST_F(ParticleSystemTest, TheFirstMembersAreTheRenderersAndLaterOnesAreRefusedPastTheBounds) {
    TLuaParticleSystem system;
    // The renderer's members take ten floats, so 245 more fill the particle to exactly 255, and
    // even one float after that is refused with nil. GetParticleMemberParts returns a member's
    // offset and then its size.
    RunText(system,
            "p0, s0 = GetParticleMemberParts(pPosition) p1, s1 = GetParticleMemberParts(pUp)"
            "p4, s4 = GetParticleMemberParts(pFrame)"
            "big = Allocate(245) over = Allocate(1) wrapped = GetParticleMemberParts(Allocate(256))");
    EXPECT_EQ(Global(system, "p0"), 0);
    EXPECT_EQ(Global(system, "s0"), 2);
    EXPECT_EQ(Global(system, "p1"), 2);
    EXPECT_EQ(Global(system, "p4"), 9);
    EXPECT_EQ(Global(system, "s4"), 1);
    EXPECT_EQ(GlobalText(system, "over"), "<nil>");
    // 256 is a byte of 0: an empty member.
    EXPECT_EQ(Global(system, "wrapped"), 255);
    EXPECT_EQ(system.GetFloatsPerParticle(), 255);
    EXPECT_TRUE(mLog.Has("Allocate: a particle holds at most 255 floats"));
}

TEST_F(ParticleSystemTest, MembersDeclaredAfterThePoolIsMadeRemakeIt) {
    TLuaParticleSystem system;
    RunText(system, "SetNumParticles(4) late = Allocate(2)");
    // The new pool keeps the capacity of 4 and takes the wider records, 10 + 2 = 12 floats.
    EXPECT_EQ(system.GetCollection().GetCapacity(), 4);
    EXPECT_EQ(system.GetCollection().GetFloatsPerRecord(), 12);
    // Live particles laid out for the old records cannot stay.
    RunText(system, "CreateParticles(3) later = Allocate(1)");
    EXPECT_EQ(system.GetCollection().GetLiveCount(), 0);
    EXPECT_EQ(system.GetCollection().GetFloatsPerRecord(), 13);
    EXPECT_TRUE(mLog.Has("3 live particles are gone"));
}

TEST_F(ParticleSystemTest, PoolsPastWhatOneDrawReachesAreCut) {
    TLuaParticleSystem system;
    RunText(system, "SetNumParticles(100000)");
    // Too large a request is cut and logged rather than refused, so the script still gets a pool.
    EXPECT_EQ(system.GetCollection().GetCapacity(), kMaxDrawnParticles);
    EXPECT_TRUE(mLog.Has("SetNumParticles: 100000 particles asked"));
}

TEST_F(ParticleSystemTest, RegisteredCommandsBuildValuesWithTheirArguments) {
    TLuaParticleSystem system;
    system.RegisterFunctionType("fTwice", &FAdd::Create);
    RunText(system,
            "v = fTwice(1, nil, 3) name = v.cmd n = v.params.n third = v.params[3]"
            "size = CompileParam(fTwice(pScale, pScale)) AccumulateAnimStream()");
    EXPECT_EQ(GlobalText(system, "name"), "fTwice");
    // The count in params.n includes the nil in the middle; the length of a Lua table with a hole
    // is not dependable.
    EXPECT_EQ(Global(system, "n"), 3);
    EXPECT_EQ(Global(system, "third"), 3);
    EXPECT_EQ(Global(system, "size"), 1);
    // Two reads of pScale and the function that takes them make three entries.
    EXPECT_EQ(system.GetAnimStream().size(), 3u);
    // A name that would break script text is only ever a value.
    system.RegisterFunctionType("x') error('injected", &FAdd::Create);
    EXPECT_EQ(system.CreateFunction("y'); boom = 1; --"), nullptr);
    // Global gives NaN for a variable that was never set, so this shows that the text inside the
    // name did not run as script.
    EXPECT_TRUE(std::isnan(Global(system, "boom")));
    EXPECT_TRUE(mLog.Has("Lua error: Type not found: y'); boom = 1; --"));
}

// A renderer that only records what it was asked.
struct TRecordingRenderer final : TParticleRenderer {
    void Render(const TVec3& offset, float alpha, const TParticleCollection& pool) override {
        renders.push_back({offset.x, offset.y, offset.z, alpha, static_cast<float>(pool.GetLiveCount())});
    }
    void SetTexture(std::shared_ptr<TTexture> texture) override { textures.push_back(texture != nullptr); }
    void SetOption(const TString& name, float value) override {
        options.push_back(name.CStr() + std::to_string(value));
    }
    const float* GetDefaultParticle() const override { return defaults; }
    int GetDefaultParticleSize() const override { return 3; }
    float defaults[3] = {7, 8, 9};
    std::vector<std::vector<float>> renders;
    std::vector<bool> textures;
    std::vector<std::string> options;
};

TEST_F(ParticleSystemTest, DrawingAndRendererOptionsGoToTheRendererItWasGiven) {
    TRecordingRenderer renderer;
    {
        // The system only borrows the renderer, which lives outside this block and is read after
        // the system has gone.
        TLuaParticleSystem system(&renderer);
        // There is no pool yet, so this call does not reach the renderer, and only the later Draw
        // appears in renders.
        system.Draw(TVec3(1, 2, 3));
        RunText(system, "SetRendererOption1('glow', 1.5) SetTexture('') SetNumParticles(5) CreateParticles(2)");
        system.SetAlpha(0.5f);
        system.Draw(TVec3(1, 2, 3));
        // The default particle covers the start of each record, the rest starts at 0.
        EXPECT_EQ(LiveRecords(system, 5)[1], (std::vector<float>{7, 8, 9, 0, 0}));
    }
    EXPECT_EQ(renderer.renders, (std::vector<std::vector<float>>{{1, 2, 3, 0.5f, 2}}));
    EXPECT_EQ(renderer.textures, std::vector<bool>{false});
    EXPECT_EQ(renderer.options, std::vector<std::string>{"glow1.500000"});
}

TEST_F(ParticleSystemTest, UpdateCallsTheScriptAndLeavesItsStackAsItWas) {
    TLuaParticleSystem system;
    lua_State* state = system.GetScript().GetState();
    // Update has to drop the two returned values; otherwise the Lua stack would grow by two at
    // each step.
    RunText(system, "calls = 0 function Update(s) calls = calls + 1 last = s return 5, 6 end");
    const int top = lua_gettop(state);
    system.Update(16);
    // Milliseconds are turned into seconds without a lower bound, so -40 reaches the script as
    // -0.04.
    system.Update(-40);
    EXPECT_EQ(Global(system, "calls"), 2);
    EXPECT_EQ(Global(system, "last"), -0.04);
    EXPECT_EQ(lua_gettop(state), top);
}

TEST_F(ParticleSystemTest, UpdateErrorsAreReportedAsTheTextThatCallsIt) {
    TLuaParticleSystem system;
    lua_State* state = system.GetScript().GetState();
    const int top = lua_gettop(state);
    // The engine's _ALERT logs the error and leaves nothing for a further report.
    RunText(system, "function Update(s) error('bad step') end");
    system.Update(16);
    EXPECT_TRUE(mLog.Has("Lua error: "));
    EXPECT_TRUE(mLog.Has("bad step"));
    EXPECT_FALSE(mLog.Has("when running"));
    // A script whose _ALERT hands the message back gets the full report and its handler call.
    RunText(system, "function _ALERT(m) return m end function LuaErrorMessage(m) handled = m end");
    system.Update(16);
    EXPECT_TRUE(mLog.Has("when running Update(0.016000);")) << mLog.Text();
    EXPECT_NE(GlobalText(system, "handled").find("bad step\n\twhen running"), std::string::npos);
    // Without an Update function the text itself runs, and fails as it would.
    RunText(system, "Update = nil handled = nil");
    system.Update(1234);
    EXPECT_NE(GlobalText(system, "handled").find("Update(1.234000);"), std::string::npos);
    // Checked after all three kinds of failure, so none of them may leave a message or a function
    // on the stack.
    EXPECT_EQ(lua_gettop(state), top);
}

class ParticleLoadTest : public ParticleSystemTest {
protected:
    void SetUp() override { SetAssetManager(&mAssets); }
    // The manager is a member of the fixture, so the global pointer to it must be cleared before
    // the fixture is destroyed.
    void TearDown() override { SetAssetManager(nullptr); }
    TAssetManager mAssets;
    assettest::TMemoryFiles mFiles;
};

TEST_F(ParticleLoadTest, ScriptFilesAreCompiledOnceAndSharedBySystems) {
    mFiles.Add("fx/sparks.lua", "SetNumParticles(2) loads = (loads or 0) + 1 Done()");
    TLuaParticleSystem first, second;
    ASSERT_TRUE(first.Load("fx/sparks.lua"));
    EXPECT_EQ(Global(first, "loads"), 1);
    EXPECT_FALSE(first.IsDone());
    // The second load finds the compiled chunk even when the file has changed since.
    mFiles.Add("fx/sparks.lua", "loads = 100");
    ASSERT_TRUE(second.Load("fx/sparks.lua"));
    // Each system has globals of its own, so the shared chunk starts counting afresh and gives 1.
    // A shared Lua state would give 2, and a second read of the file 100.
    EXPECT_EQ(Global(second, "loads"), 1);
    EXPECT_EQ(second.GetCollection().GetCapacity(), 2);
}

TEST_F(ParticleLoadTest, MissingAndDamagedScriptsAreRefused) {
    mFiles.Add("fx/broken.lua", "SetNumParticles(2");
    mFiles.Add("fx/binary.lua", std::string("\033Lua\x50\x01\x04\x04\x04\x08", 10));
    TLuaParticleSystem system;
    EXPECT_FALSE(system.Load("fx/missing.lua"));
    EXPECT_FALSE(system.Load("fx/broken.lua"));
    EXPECT_TRUE(mLog.Has("Particle script fx/broken.lua does not compile"));
    system.Load("fx/binary.lua");
    // Text that does not compile is reported the way any script text is.
    EXPECT_TRUE(system.Load("SetNumParticles("));
    // Load answered true although nothing compiled: for script text, unlike for a script file, the
    // log is what tells of the error.
    EXPECT_TRUE(mLog.Has("when parsing"));
    EXPECT_FALSE(system.GetCollection().HasRecords());
}

}  // namespace
}  // namespace particletest
