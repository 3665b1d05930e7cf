#pragma once
// A node of a small scene tree: draws one texture with its own draw spec placed inside the
// spec its parent hands down, and draws its children below itself (negative layers) or above
// (the others). A parent owns its children through its list; a child knows its parent by a
// plain pointer, which the parent clears when it lets the child go.

#include "core/ClassId.h"
#include "core/TRect.h"
#include "graphics/TDrawSpec.h"

#include <list>
#include <memory>

class TTexture;

class TSprite : public std::enable_shared_from_this<TSprite> {
public:
    static TClassId ClassId() { return MakeClassId(&TSprite::ClassId); }

    explicit TSprite(int layer = 0);
    virtual ~TSprite();
    TSprite(const TSprite&) = delete;
    TSprite& operator=(const TSprite&) = delete;

    virtual bool IsKindOf(TClassId id) const { return id == ClassId(); }
    // Depth: how many levels of children are drawn; -1 draws the whole tree.
    virtual void Draw(const TDrawSpec& parent, int depth);
    // False when the sprite is not one of this sprite's children.
    virtual bool RemoveChild(const std::shared_ptr<TSprite>& child);
    // The screen rectangle of the texture and the children, truncated to whole pixels;
    // (10000000, 10000000, -10000000, -10000000) when there is nothing.
    virtual TRect GetRect(const TDrawSpec& parent, int depth);
    virtual void SetTexture(const std::shared_ptr<TTexture>& texture);
    // Stable: children of one layer keep their order.
    virtual void SortChildren();

    // Appends the child at its layer's place, taking it from an earlier parent. False for a
    // child that is this sprite or one of its ancestors: the tree would become a loop.
    bool AddChild(const std::shared_ptr<TSprite>& child);
    void SetLayer(int layer);
    int GetLayer() const { return mLayer; }
    TSprite* GetParent() const { return mParent; }
    const std::list<std::shared_ptr<TSprite>>& GetChildren() const { return mChildren; }
    const std::shared_ptr<TTexture>& GetTexture() const { return mTexture; }

    bool mVisible = true;
    // Where the sprite sits inside its parent; scripts and the game move, fade and mirror it.
    TDrawSpec mSpec;

protected:
    TSprite* mParent = nullptr;
    int mLayer;
    std::shared_ptr<TTexture> mTexture;
    std::list<std::shared_ptr<TSprite>> mChildren;
};
