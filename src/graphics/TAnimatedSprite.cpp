/*
 * Plays sprite animations as Lua coroutines. The first Play builds a script state, loading the
 * prelude, the native bindings and then the animation's own script, and each Play starts a named
 * function on a new coroutine. That function sets frames and yields in its waits, which set the
 * period after which the task list continues it. A script may replace or end the very coroutine it
 * runs in, so stopped tasks are parked in a retired slot and deleted at the next retirement or
 * with the sprite. The coroutine is always retired before the state it lives in.
 */
#include "graphics/TAnimatedSprite.h"

#include "core/Log.h"
#include "core/TTask.h"
#include "core/TTaskList.h"
#include "graphics/TAnimatedTexture.h"
#include "app/TApplication.h"
#include "script/HostCall.h"
#include "script/Script.h"
#include "script/ScriptBinding.h"
#include "script/lua/lauxlib.h"

#include <algorithm>
#include <cstdlib>

namespace {

// An override for the application's list, borrowed and never deleted here.
TTaskList* gTaskList = nullptr;

// Holds a sprite that a script took out of its tree until the next pass of the task list:
// the script that asked is still running in the sprite's own state.
class TReleaseLater : public TTask {
public:
    explicit TReleaseLater(std::shared_ptr<TSprite> sprite) : mSprite(std::move(sprite)) {}
    bool IsReady(int) override { return true; }
    // Does no work of its own: the reference to the sprite goes when the task is deleted.
    bool Run() override { return false; }

private:
    std::shared_ptr<TSprite> mSprite;
};

// The chunk is binary: loaded from its bytes, not through a text.
void RunPrelude(lua_State* state) {
    const int top = lua_gettop(state);
    int status = luaL_loadbuffer(state, reinterpret_cast<const char*>(kAnimationPreludeChunk),
                                 kAnimationPreludeChunkSize, "ganimationscript");
    // Runs only a chunk that loaded. Either failure is logged and otherwise ignored, so InitScript
    // carries on without the prelude's functions.
    if (status == 0) status = lua_pcall(state, 0, 0, 0);
    if (status != 0) {
        const char* message = lua_tostring(state, -1);
        LogPrintf("Lua error: %s", message ? message : "(error object is not a string)");
    }
    // Drops an error message or anything else left behind, giving the stack back at its old
    // height.
    lua_settop(state, top);
}

}  // namespace

struct TAnimatedSprite::TAnimationState {
    // Kept per sprite, because sprites may share one texture object that remembers a single
    // current frame.
    int mCurrentFrame = 0;
    std::shared_ptr<TAnimatedTexture> mAnimTexture;
    TScript* mScript = nullptr;
    TScript* mThread = nullptr;
    // Each retired slot holds at most one task that belongs to the sprite; filling it again
    // deletes the previous one.
    TScript* mRetiredScript = nullptr;
    TScript* mRetiredThread = nullptr;
    // The list the states were put on: a list that went away (the application ended) has
    // deleted them with itself.
    TTaskList* mTaskList = nullptr;
};

std::shared_ptr<TAnimatedSprite> TAnimatedSprite::Create(int layer) { return std::make_shared<TAnimatedSprite>(layer); }

void TAnimatedSprite::SetTaskList(TTaskList* list) { gTaskList = list; }

TAnimatedSprite::TAnimatedSprite(int layer) : TSprite(layer), mAnimState(std::make_unique<TAnimationState>()) {}

TAnimatedSprite::~TAnimatedSprite() {
    // Coroutines before the state they live in.
    RetireThread();
    // RetireThread only parks the coroutine, so it is deleted here, ahead of the state that
    // RetireScript parks next.
    delete mAnimState->mRetiredThread;
    mAnimState->mRetiredThread = nullptr;
    RetireScript();
    delete mAnimState->mRetiredScript;
    mAnimState->mRetiredScript = nullptr;
}

TTaskList* TAnimatedSprite::TaskList() const {
    if (gTaskList) return gTaskList;
    TApplication* application = TApplication::GetInstance();
    return application ? application->GetTaskList() : nullptr;
}

void TAnimatedSprite::AddTask(TScript* task) {
    // Without a list the task is never scheduled and stays the sprite's to delete, as
    // TakeOffTaskList assumes.
    if (mAnimState->mTaskList) mAnimState->mTaskList->AddTask(task);
}

// True when the task is ours to keep (or delete) from now on.
bool TAnimatedSprite::TakeOffTaskList(TScript* task) {
    TTaskList* list = mAnimState->mTaskList;
    if (!list) return true;  // never handed to a list
    // The recorded list is compared with the current one before it is used, because a list that
    // has ended must not be touched. A list that no longer contains the task has let go of it, so
    // the sprite must not delete it either.
    if (list != TaskList() || !list->Contains(task)) return false;
    list->RemoveTask(task);
    task->Stop();
    return true;
}

int TAnimatedSprite::GetCurrentFrame() const { return mAnimState->mCurrentFrame; }
const std::shared_ptr<TAnimatedTexture>& TAnimatedSprite::GetAnimTexture() const { return mAnimState->mAnimTexture; }
TScript* TAnimatedSprite::GetScript() const { return mAnimState->mScript; }
TScript* TAnimatedSprite::GetThread() const { return mAnimState->mThread; }

void TAnimatedSprite::Draw(const TDrawSpec& parent, int depth) {
    // Another sprite sharing this texture may have left a different frame in it.
    if (mAnimState->mAnimTexture) mAnimState->mAnimTexture->SetCurrentFrame(mAnimState->mCurrentFrame);
    TSprite::Draw(parent, depth);
}

TRect TAnimatedSprite::GetRect(const TDrawSpec& parent, int depth) {
    const std::shared_ptr<TAnimatedTexture>& texture = mAnimState->mAnimTexture;
    if ((parent.mFlags & kDrawPivot) || !texture) return TSprite::GetRect(parent, depth);
    // The pivot is lent to the sprite's spec for the measurement only.
    const TDrawSpec own = mSpec;
    int x = 0, y = 0;
    texture->GetRegistrationPoint(texture->GetCurrentFrame(), &x, &y);
    // Mirroring flips the picture, so the pivot is measured from the other side: x 20 in a texture
    // 64 wide becomes 44.
    if (mSpec.mFlags & kDrawMirrorX) x = texture->GetWidth() - x;
    if (mSpec.mFlags & kDrawMirrorY) y = texture->GetHeight() - y;
    mSpec.mFlags |= kDrawPivot;
    mSpec.mPivot = TVec2(static_cast<float>(x), static_cast<float>(y));
    const TRect rect = TSprite::GetRect(parent, depth);
    mSpec = own;
    return rect;
}

void TAnimatedSprite::SetTexture(const std::shared_ptr<TTexture>& texture) {
    TSprite::SetTexture(texture);
    // A script state that already exists is kept with the script it was built from; only Play
    // without a state reads the new texture's script.
    mAnimState->mAnimTexture = AssetCast<TAnimatedTexture>(texture);
}

void TAnimatedSprite::RetireThread() {
    TAnimationState& s = *mAnimState;
    delete s.mRetiredThread;
    s.mRetiredThread = nullptr;
    if (!s.mThread) return;
    if (s.mScript) {
        // Whatever the coroutine made its globals becomes the state's globals.
        lua_State* thread = s.mThread->GetState();
        lua_State* main = s.mScript->GetState();
        // The coroutine can have a globals table of its own. Its _G entry is read raw, so no
        // metamethod runs, and if it is a table it becomes the main state's globals, where the
        // next coroutine finds what this one defined.
        lua_pushstring(thread, "_G");
        lua_rawget(thread, LUA_GLOBALSINDEX);
        if (lua_istable(thread, -1)) {
            lua_xmove(thread, main, 1);
            lua_pushstring(main, "_tempGlobalEnv");
            lua_pushvalue(main, -2);
            lua_rawset(main, LUA_GLOBALSINDEX);
            // Pops the table into place as the globals. The temporary name is then cleared through
            // the new table.
            lua_replace(main, LUA_GLOBALSINDEX);
            lua_pushstring(main, "_tempGlobalEnv");
            lua_pushnil(main);
            lua_rawset(main, LUA_GLOBALSINDEX);
        } else {
            lua_pop(thread, 1);
        }
    }
    // When the task is not the sprite's any more, only the pointer is forgotten.
    if (TakeOffTaskList(s.mThread)) s.mRetiredThread = s.mThread;
    s.mThread = nullptr;
}

// Call it after RetireThread, as InitScript, ScriptDie and the destructor do: a coroutine cannot
// outlive its state.
void TAnimatedSprite::RetireScript() {
    TAnimationState& s = *mAnimState;
    delete s.mRetiredScript;
    s.mRetiredScript = nullptr;
    if (s.mScript && TakeOffTaskList(s.mScript)) s.mRetiredScript = s.mScript;
    s.mScript = nullptr;
}

void TAnimatedSprite::InitScript() {
    TAnimationState& s = *mAnimState;
    RetireThread();
    RetireScript();
    // Set between the two steps that depend on it: retiring needs the list the old tasks were put
    // on, and AddTask below needs the new one.
    s.mTaskList = TaskList();
    s.mScript = new TScript();
    AddTask(s.mScript);
    RunPrelude(s.mScript->GetState());
    RegisterBindings();
    // Comes last because the script's top-level code may already call prelude functions and
    // bindings.
    if (s.mAnimTexture) s.mScript->DoLuaString(s.mAnimTexture->GetScript());
}

// The bindings hold this sprite's pointer, so the script state must not run after the sprite is
// gone. The wait is registered raw because it needs the Lua state itself, to count its arguments
// and to yield.
void TAnimatedSprite::RegisterBindings() {
    lua_State* state = mAnimState->mScript->GetState();
    RegisterMethod(state, "SetCurrentFrame", this, &TAnimatedSprite::ScriptSetCurrentFrame);
    RegisterRawMethod(state, "WaitLuaNextFrame", this, &TAnimatedSprite::ScriptWaitNextFrame);
    RegisterMethod(state, "Die", this, &TAnimatedSprite::ScriptDie);
    RegisterMethod(state, "Pause", this, &TAnimatedSprite::ScriptPause);
    RegisterMethod(state, "IsPlaying", this, &TAnimatedSprite::ScriptIsPlaying);
    RegisterMethod(state, "Load", this, &TAnimatedSprite::ScriptLoad);
    RegisterMethod(state, "GetScript", this, &TAnimatedSprite::ScriptGetScript);
    RegisterMethod(state, "SetAlpha", this, &TAnimatedSprite::ScriptSetAlpha);
    RegisterMethod(state, "SetLayer", this, &TAnimatedSprite::ScriptSetLayer);
    RegisterMethod(state, "RemoveSprite", this, &TAnimatedSprite::ScriptRemoveSprite);
    RegisterMethod(state, "Random", this, &TAnimatedSprite::ScriptRandom);
}

void TAnimatedSprite::Play(const TString& name) {
    TAnimationState& s = *mAnimState;
    if (!s.mScript) {
        if (!s.mAnimTexture) return;
        InitScript();
    }
    RetireThread();
    // A fresh coroutine every time: one whose body has ended cannot be resumed again.
    s.mThread = s.mScript->NewThread();
    AddTask(s.mThread);
    if (name.IsEmpty()) return;
    lua_State* thread = s.mThread->GetState();
    lua_pushstring(thread, name.CStr());
    lua_gettable(thread, LUA_GLOBALSINDEX);
    if (!lua_isfunction(thread, -1)) {
        LogPrintf("lua_resume error: %s", TString::Format("attempt to call global `%s' (a %s value)", name.CStr(),
                                                          lua_typename(thread, lua_type(thread, -1)))
                                              .CStr());
        lua_settop(thread, 0);
        return;
    }
    THostCall call;
    // Remembered because the script can change mThread during the resume.
    TScript* running = s.mThread;
    // Returns at the first wait or at the end of the body, so Play does not block for the whole
    // animation.
    const int status = lua_resume(thread, 0);
    if (status != 0) {
        const char* message = lua_tostring(thread, -1);
        LogPrintf("lua_resume error: %s", message ? message : "(error object is not a string)");
    }
    // The body may have retired this very coroutine (Die, or Play from the script).
    if (s.mThread == running || s.mRetiredThread == running) lua_settop(thread, 0);
}

void TAnimatedSprite::ScriptSetCurrentFrame(int n) {
    if (n < -1) return;
    // The sprite keeps a number past the last frame, but the texture is given only those below its
    // frame count. -1 is accepted by both.
    mAnimState->mCurrentFrame = n;
    if (mAnimState->mAnimTexture && n < mAnimState->mAnimTexture->GetFrameCount())
        mAnimState->mAnimTexture->SetCurrentFrame(n);
}

int TAnimatedSprite::ScriptWaitNextFrame(lua_State* state) {
    TScript* thread = mAnimState->mThread;
    if (thread) {
        if (lua_gettop(state) >= 1) {
            // A negative wait would be a due time in the past: the next pass, like 0.
            const int ms = std::max(0, luaL_numbertoint(lua_tonumber(state, 1)));
            thread->SetPeriod(ms, true, true, false);
        } else {
            // A wait without a time has no due moment: the coroutine rests until something gives
            // it a period again, such as unpausing.
            thread->Stop();
        }
    }
    // Yields only from the sprite's own coroutine and where Lua allows it. Called from anywhere
    // else, or after Die, the wait returns at once.
    if (thread && state == thread->GetState() && lua_canyield(state)) return lua_yield(state, 0);
    return 0;
}

void TAnimatedSprite::ScriptDie() {
    RetireThread();
    RetireScript();
}

// Depth 0 affects this sprite alone, 1 adds its children, and a negative depth never reaches 0 and
// so covers the whole tree. Children of another class are skipped along with everything below
// them.
void TAnimatedSprite::ScriptPause(bool pause, int depth) {
    TAnimationState& s = *mAnimState;
    if (s.mScript && s.mThread) {
        if (pause)
            s.mThread->Stop();
        else
            s.mThread->SetPeriod(1, true, true, false);
    }
    if (depth == 0) return;
    // Walks a copy, which keeps the children alive and the loop valid if the list changes
    // meanwhile.
    for (const auto& child : std::list<std::shared_ptr<TSprite>>(mChildren))
        if (child->IsKindOf(ClassId())) static_cast<TAnimatedSprite*>(child.get())->ScriptPause(pause, depth - 1);
}

bool TAnimatedSprite::IsPlaying(int depth) {
    // A coroutine whose body has ended is not yielded, so it does not count as playing.
    if (mAnimState->mThread && mAnimState->mThread->IsYielded()) return true;
    if (depth == 0) return false;
    for (const auto& child : mChildren)
        if (child->IsKindOf(ClassId()) && static_cast<TAnimatedSprite*>(child.get())->IsPlaying(depth - 1)) return true;
    return false;
}

bool TAnimatedSprite::ScriptLoad(TString file, TString image, TString mask) {
    // A failed load leaves the sprite without an animated texture, not with the previous one.
    mAnimState->mAnimTexture = TAnimatedTexture::Get(file, image, mask);
    return static_cast<bool>(mAnimState->mAnimTexture);
}

TString TAnimatedSprite::ScriptGetScript() {
    return mAnimState->mAnimTexture ? mAnimState->mAnimTexture->GetScript() : TString("");
}

void TAnimatedSprite::ScriptRemoveSprite() {
    // Taken before RemoveChild, since the parent may hold the only other reference.
    std::shared_ptr<TSprite> self = weak_from_this().lock();
    if (!mParent || !self) return;
    mParent->RemoveChild(self);
    // The caller's script runs in this sprite's state: the last reference waits for a pass.
    if (TTaskList* list = mAnimState->mTaskList) list->AddTask(new TReleaseLater(std::move(self)));
}

int TAnimatedSprite::ScriptRandom(int a, int b) {
    // An empty or reversed range has only its start to give (no division by zero).
    if (b <= a) return a;
    // The end is excluded: Random(3, 7) gives 3 to 6. Unsigned arithmetic keeps wide ranges from
    // overflowing, as from -2000000000 to 2000000000, whose width of 4000000000 does not fit an
    // int.
    return static_cast<int>(static_cast<uint32_t>(a) +
                            static_cast<uint32_t>(std::rand()) % (static_cast<uint32_t>(b) - static_cast<uint32_t>(a)));
}
