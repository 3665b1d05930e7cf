// Animated sprites playing animation scripts on a fake clock: frame timing, fades, pausing a
// tree, dying and playing again, script errors, and the bindings' edge cases.

#include "TextureTestSupport.h"

#include "core/AppTime.h"
#include "core/TTaskList.h"
#include "graphics/TAnimatedSprite.h"
#include "graphics/TAnimatedTexture.h"
#include "os/system/Time.h"
#include "script/Script.h"

using namespace texturetest;

namespace {

// The time the tests see. It moves only when a test sets it, so frame changes can be checked to
// the millisecond.
uint32_t gNow = 1000;
uint32_t FakeNow() { return gNow; }

// It has no script element, so playing DoAnim runs the default script, which steps through the
// three frames.
const char* const kAnimation = R"(<sequence name="three">
  <img name="sheet.png"/>
  <framelist>
    <frame x="0" y="0" w="32" h="32" regx="4" regy="8"/>
    <frame x="32" y="0" w="32" h="32" regx="8" regy="32"/>
    <frame x="0" y="0" w="16" h="16"/>
  </framelist>
</sequence>)";

// The same frames with a script of test functions.
const char* const kScripted = R"(<sequence name="scripted">
  <img name="sheet.png"/>
  <framelist>
    <frame x="0" y="0" w="32" h="32"/>
    <frame x="32" y="0" w="32" h="32"/>
    <frame x="0" y="0" w="16" h="16"/>
  </framelist>
  <script>
function Fade() fadeout(4); frames{1,1,1,1}; end
function Halt() SetCurrentFrame(1); WaitLuaNextFrame(10); halt(); WaitLuaNextFrame(); SetCurrentFrame(2); end
function Five() SetCurrentFrame(1); WaitLuaNextFrame(5); SetCurrentFrame(5); end
function Boom() error("kaput") end
function Stop() die() end
function Leave() RemoveSprite(); WaitLuaNextFrame(10); SetCurrentFrame(2); end
function Switch() run{"anim/three"} end
  </script>
</sequence>)";

// Runs sprites against a private task list and the fake clock. Play runs a script up to its first
// wait, and each later step needs a call of At, which advances the time and then runs the list
// once.
class AnimatedSpriteTest : public TTextureFixture {
public:
    void SetUp() override {
        TTextureFixture::SetUp();
        gNow = 1000;
        // The fake clock has to be in place before ResetAppTime, so that the app time starts from
        // 1000, the base that At adds to.
        os::SetTimeSource(&FakeNow);
        ResetAppTime();
        TAnimatedSprite::SetTaskList(&mTasks);
        Open(32, 32);
        WriteRgbaPng("anim/sheet.png", 64, 32, {1, 2, 3, 255});
        WriteFile("anim/three.xml", kAnimation);
        WriteFile("anim/scripted.xml", kScripted);
    }
    void TearDown() override {
        // Tasks go first, and the static task list pointer is cleared because mTasks dies with
        // this fixture.
        mTasks.RemoveAll();
        TAnimatedSprite::SetTaskList(nullptr);
        os::SetTimeSource(nullptr);
        TTextureFixture::TearDown();
    }

    std::shared_ptr<TAnimatedSprite> Sprite(const char* animation) {
        auto sprite = TAnimatedSprite::Create(0);
        sprite->SetTexture(TAnimatedTexture::Get(animation, "", ""));
        // EXPECT and not ASSERT, because a fatal assertion needs a function returning void.
        EXPECT_TRUE(sprite->GetAnimTexture());
        return sprite;
    }
    // Moves the clock to `ms` after the start and runs the due tasks.
    void At(uint32_t ms) {
        gNow = 1000 + ms;
        mTasks.RunTasks(0);
    }
    double Global(TAnimatedSprite& sprite, const char* name) {
        lua_State* state = sprite.GetScript()->GetState();
        // lua_gettable replaces the pushed name with the global's value, so one pop restores the
        // stack. An unset global reads as 0.
        lua_pushstring(state, name);
        lua_gettable(state, LUA_GLOBALSINDEX);
        const double value = lua_tonumber(state, -1);
        lua_pop(state, 1);
        return value;
    }

    TTaskList mTasks;
};

TEST_F(AnimatedSpriteTest, DefaultScriptShowsEveryFrameFor60Ms) {
    auto sprite = Sprite("anim/three");
    sprite->Play("DoAnim");
    struct TStep {
        uint32_t at;
        int frame;
        bool playing;
    };
    // Each frame lasts 60 ms from the pass that showed it: the late pass at 135 pushes the
    // end to 195 instead of dropping time.
    const TStep steps[] = {{0, 0, true},   {59, 0, true},  {60, 1, true},   {119, 1, true},
                           {135, 2, true}, {194, 2, true}, {195, 2, false}, {400, 2, false}};
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.at);
        // Step 0 runs no pass, which shows that Play itself already put up the first frame. The
        // script's frames{1,2,3} counts from 1 and GetCurrentFrame from 0.
        if (step.at) At(step.at);
        EXPECT_EQ(sprite->GetCurrentFrame(), step.frame);
        EXPECT_EQ(sprite->IsPlaying(0), step.playing);
    }
    sprite->Draw(TDrawSpec(), -1);
    EXPECT_EQ(sprite->GetAnimTexture()->GetCurrentFrame(), 2);
}

TEST_F(AnimatedSpriteTest, FadeOutStepsTheAlphaPerFrame) {
    auto sprite = Sprite("anim/scripted");
    sprite->Play("Fade");
    // fadeout(4) takes a quarter off per frame, and the first quarter is gone as soon as Play
    // returns. Passes at 16, 32 and 48 ms take the rest, after which the step in alphadelta is
    // back to 0.
    const float alphas[] = {0.75f, 0.5f, 0.25f, 0.0f};
    for (int i = 0; i < 4; ++i) {
        if (i) At(16 * i);
        EXPECT_FLOAT_EQ(sprite->mSpec.mAlpha, alphas[i]) << i;
    }
    EXPECT_EQ(Global(*sprite, "alphadelta"), 0.0);
}

TEST_F(AnimatedSpriteTest, HaltStopsTheTreeAndPauseFalseResumesOnlyItsOwn) {
    auto parent = Sprite("anim/scripted");
    auto child = Sprite("anim/three");
    parent->AddChild(child);
    child->Play("DoAnim");
    parent->Play("Halt");
    // The parent's 10 ms wait ends here and its script calls halt(), which stops the child too.
    // The child's second frame was due at 60 but is still not shown at 300.
    At(10);
    EXPECT_TRUE(child->GetThread()->IsStopped()) << "the child's coroutine is stopped";
    At(300);
    EXPECT_EQ(child->GetCurrentFrame(), 0);
    EXPECT_EQ(parent->GetCurrentFrame(), 1);
    // Resuming with a delay of 0 still does not run the script in the same millisecond: the pass
    // at 300 changes nothing and the one at 301 shows frame 2. The child stays stopped, as the
    // pass at 600 confirms.
    parent->GetScript()->DoLuaString("Pause(false, 0)");
    At(300);
    EXPECT_EQ(parent->GetCurrentFrame(), 1) << "due 1 ms later";
    At(301);
    EXPECT_EQ(parent->GetCurrentFrame(), 2);
    At(600);
    EXPECT_EQ(child->GetCurrentFrame(), 0);
}

TEST_F(AnimatedSpriteTest, FramesBeyondTheAnimationAreStoredButNotShown) {
    auto sprite = Sprite("anim/scripted");
    sprite->Play("Five");
    At(5);
    EXPECT_EQ(sprite->GetCurrentFrame(), 5);
    // The animation has frames 0 to 2, so the texture refuses 5 and keeps 1, the last valid frame
    // it was given.
    sprite->Draw(TDrawSpec(), -1);
    EXPECT_EQ(sprite->GetAnimTexture()->GetCurrentFrame(), 1);
}

TEST_F(AnimatedSpriteTest, ScriptErrorsAreLogged) {
    auto sprite = Sprite("anim/scripted");
    // An unknown function name does not fail in Play. It shows up as an error when the coroutine
    // tries to call it, and the sprite can still play another function afterwards.
    sprite->Play("Missing");
    EXPECT_TRUE(mLog.Has("lua_resume error: attempt to call global `Missing' (a nil value)"));
    sprite->Play("Boom");
    EXPECT_TRUE(mLog.Has("lua_resume error: ")) << mLog.Text();
    EXPECT_TRUE(mLog.Has("kaput"));
    EXPECT_FALSE(sprite->IsPlaying(0));
}

TEST_F(AnimatedSpriteTest, RandomNeverDividesByZero) {
    auto sprite = Sprite("anim/three");
    sprite->Play("");
    // An empty or reversed range returns its first argument, 5 and 7 here. Otherwise the upper
    // bound is excluded, so random(2, 5) stays below 5.
    sprite->GetScript()->DoLuaString("same = random(5, 5); reversed = random(7, 3); ranged = random(2, 5)");
    EXPECT_EQ(Global(*sprite, "same"), 5);
    EXPECT_EQ(Global(*sprite, "reversed"), 7);
    const double ranged = Global(*sprite, "ranged");
    EXPECT_GE(ranged, 2);
    EXPECT_LT(ranged, 5);
}

TEST_F(AnimatedSpriteTest, DieDropsTheStateAndPlayBuildsANewOne) {
    auto sprite = Sprite("anim/scripted");
    sprite->Play("Stop");
    // die() runs inside Play, so by the time Play returns both the script and its thread are gone.
    EXPECT_EQ(sprite->GetScript(), nullptr);
    EXPECT_EQ(sprite->GetThread(), nullptr);
    sprite->Play("Five");
    ASSERT_NE(sprite->GetScript(), nullptr);
    EXPECT_EQ(sprite->GetCurrentFrame(), 1);
    EXPECT_TRUE(sprite->IsPlaying(0));
}

TEST_F(AnimatedSpriteTest, RunSwitchesToAnotherAnimationsScript) {
    auto sprite = Sprite("anim/scripted");
    sprite->Play("Switch");
    // The cache hands out one object per animation, so comparing pointers is enough to show that
    // the texture was switched.
    EXPECT_EQ(sprite->GetAnimTexture(), TAnimatedTexture::Get("anim/three", "", ""));
    At(60);
    EXPECT_EQ(sprite->GetCurrentFrame(), 1) << "the other file's DoAnim runs in the same coroutine";
}

TEST_F(AnimatedSpriteTest, ASpriteThatRemovesItselfLivesUntilThePassAfter) {
    auto root = std::make_shared<TSprite>(0);
    std::weak_ptr<TAnimatedSprite> weak;
    {
        auto sprite = Sprite("anim/scripted");
        root->AddChild(sprite);
        weak = sprite;
        sprite->Play("Leave");
    }
    EXPECT_TRUE(root->GetChildren().empty());
    // The script removed its own sprite while still running, and the block's pointer is gone as
    // well. The sprite has to survive until the script has yielded, and the next pass releases it.
    EXPECT_FALSE(weak.expired());
    At(1);
    EXPECT_TRUE(weak.expired());
    // The script's 10 ms wait would be over by now. This pass checks that nothing tries to resume
    // it on the destroyed sprite.
    At(20);
}

TEST_F(AnimatedSpriteTest, PlainTexturesHaveNoScript) {
    auto sprite = TAnimatedSprite::Create(0);
    sprite->SetTexture(TTexture::Create(4, 4, false));
    EXPECT_FALSE(sprite->GetAnimTexture());
    // A texture without animation brings no script, so Play returns without creating a Lua state.
    sprite->Play("DoAnim");
    EXPECT_EQ(sprite->GetScript(), nullptr);
}

TEST_F(AnimatedSpriteTest, RectanglesUseTheRegistrationPointWithoutChangingTheSpec) {
    auto sprite = Sprite("anim/three");
    sprite->mSpec = TDrawSpec(TVec2(100, 100));
    struct TCase {
        // The registration point (4, 8) sits on (100, 100), so the rectangle starts at 96, 92.
        // Mirrored, the pivot's x becomes 32 - 4 = 28 and the left edge 100 - 28 = 72.
        int flags;
        TRect rect;
    } cases[] = {{0, TRect(96, 92, 128, 124)}, {kDrawMirrorX, TRect(72, 92, 104, 124)}};
    for (const TCase& c : cases) {
        sprite->mSpec.mFlags = c.flags;
        const TRect r = sprite->GetRect(TDrawSpec(), -1);
        EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}),
                  std::vector<int>({c.rect.left, c.rect.top, c.rect.right, c.rect.bottom}));
        // Measuring must not write its adjusted values back into the sprite's own spec.
        EXPECT_EQ(sprite->mSpec.mFlags, c.flags);
    }
}

}  // namespace
