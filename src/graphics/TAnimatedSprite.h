#pragma once
// A sprite that shows an animated texture and plays it under a script. Each animated sprite
// has a private script state: the built-in animation commands, then the animation's own
// script. Playing a script function runs it as a coroutine that shows frames and waits
// between them; the waiting is done by the task list, so animations advance during idle
// passes without blocking anything.

#include "core/TString.h"
#include "graphics/TSprite.h"
#include "script/lua/lua.h"

#include <memory>

class TAnimatedTexture;
class TScript;
class TTaskList;

// The prelude of every animation script state, compiled at build time.
extern const unsigned char kAnimationPreludeChunk[];
extern const std::size_t kAnimationPreludeChunkSize;

class TAnimatedSprite : public TSprite {
public:
    static TClassId ClassId() { return MakeClassId(&TAnimatedSprite::ClassId); }
    static std::shared_ptr<TAnimatedSprite> Create(int layer);

    // The list the script states run on; null means the application's.
    static void SetTaskList(TTaskList* list);

    explicit TAnimatedSprite(int layer = 0);
    ~TAnimatedSprite() override;

    bool IsKindOf(TClassId id) const override { return id == ClassId() || TSprite::IsKindOf(id); }
    // Sets the animation's current frame to the sprite's, then draws like any sprite.
    void Draw(const TDrawSpec& parent, int depth) override;
    // Uses the current frame's registration point as pivot when the caller gives none; the
    // sprite's own spec is left as it was.
    TRect GetRect(const TDrawSpec& parent, int depth) override;
    void SetTexture(const std::shared_ptr<TTexture>& texture) override;

    // Starts the script function `name` on a fresh coroutine (an empty name only makes the
    // coroutine). Nothing without an animated texture until a script state exists.
    void Play(const TString& name);

    int GetCurrentFrame() const;
    const std::shared_ptr<TAnimatedTexture>& GetAnimTexture() const;
    TScript* GetScript() const;
    TScript* GetThread() const;
    bool IsPlaying(int depth);

private:
    struct TAnimationState;

    void InitScript();
    void RetireThread();
    void RetireScript();
    void RegisterBindings();
    TTaskList* TaskList() const;
    void AddTask(TScript* task);
    bool TakeOffTaskList(TScript* task);

    // What the animation scripts call.
    void ScriptSetCurrentFrame(int n);
    int ScriptWaitNextFrame(lua_State* state);
    void ScriptDie();
    void ScriptPause(bool pause, int depth);
    bool ScriptIsPlaying(int depth) { return IsPlaying(depth); }
    bool ScriptLoad(TString file, TString image, TString mask);
    TString ScriptGetScript();
    void ScriptSetAlpha(float alpha) { mSpec.mAlpha = alpha; }
    void ScriptSetLayer(int layer) { SetLayer(layer); }
    void ScriptRemoveSprite();
    int ScriptRandom(int a, int b);

    std::unique_ptr<TAnimationState> mAnimState;
};
