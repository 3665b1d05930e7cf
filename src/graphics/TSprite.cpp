/*
 * Draws and measures a tree of sprites by composing each node's spec with its parent's on the way
 * down. The child list is kept sorted by layer: AddChild and SetLayer sort again after a change,
 * and Draw relies on that order to split the children around the texture. AddChild and RemoveChild
 * change the list and the child's parent pointer together.
 */
#include "graphics/TSprite.h"

#include "graphics/TTexture.h"

#include <algorithm>
#include <cmath>

namespace {

// Starting edges of an inverted rectangle, left beyond right, which stands for "nothing here".
constexpr int32_t kEmptyRectEdge = 10000000;

}  // namespace

TSprite::TSprite(int layer) : mLayer(layer) {}

TSprite::~TSprite() {
    // Children held elsewhere live on as roots.
    for (const auto& child : mChildren) child->mParent = nullptr;
    mChildren.clear();
    mTexture.reset();
}

// A hidden sprite hides its whole subtree. Depth 0 draws just this sprite's texture, and -1 counts
// further down without meeting 0, so it sets no limit.
void TSprite::Draw(const TDrawSpec& parent, int depth) {
    if (!mVisible) return;
    const TDrawSpec spec = mSpec.Compose(parent);
    // A copy: a child's draw may change the list (a script removing its own sprite).
    const std::list<std::shared_ptr<TSprite>> children = depth != 0 ? mChildren : std::list<std::shared_ptr<TSprite>>();
    auto above = children.begin();
    // Stops at the first layer of 0 or more; the second loop goes on from the same iterator after
    // the texture is drawn.
    for (; above != children.end() && (*above)->mLayer < 0; ++above) (*above)->Draw(spec, depth - 1);
    if (mTexture) mTexture->Draw(spec);
    for (; above != children.end(); ++above) (*above)->Draw(spec, depth - 1);
}

bool TSprite::RemoveChild(const std::shared_ptr<TSprite>& child) {
    auto found = std::find(mChildren.begin(), mChildren.end(), child);
    if (found == mChildren.end()) return false;
    std::shared_ptr<TSprite> keep = *found;  // the caller may hold the last other reference
    keep->mParent = nullptr;
    mChildren.erase(found);
    return true;
}

TRect TSprite::GetRect(const TDrawSpec& parent, int depth) {
    TRect result(kEmptyRectEdge, kEmptyRectEdge, -kEmptyRectEdge, -kEmptyRectEdge);
    const TDrawSpec spec = mSpec.Compose(parent);
    if (mTexture) {
        TDrawSourceRect source{0, 0, mTexture->GetWidth(), mTexture->GetHeight()};
        if (spec.mFlags & kDrawSourceRect) source = spec.mSourceRect;
        const float w = static_cast<float>(source.right - source.left);
        const float h = static_cast<float>(source.bottom - source.top);
        // Without a pivot the picture is centred: 64 x 32 starts at (-32, -16). A pivot of (10, 5)
        // starts it at (-10, -5). Mirroring is left out because it swaps corners within the same
        // box.
        const TVec2 p = (spec.mFlags & kDrawPivot) ? TVec2(-spec.mPivot.x, -spec.mPivot.y) : TVec2(-w / 2, -h / 2);
        const TVec2 corners[4] = {p, TVec2(p.x + w, p.y), TVec2(p.x, p.y + h), TVec2(p.x + w, p.y + h)};
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
        for (int i = 0; i < 4; ++i) {
            const TVec2 q = spec.mMatrix.TransformPoint(corners[i]);
            minX = i == 0 ? q.x : std::min(minX, q.x);
            minY = i == 0 ? q.y : std::min(minY, q.y);
            maxX = i == 0 ? q.x : std::max(maxX, q.x);
            maxY = i == 0 ? q.y : std::max(maxY, q.y);
        }
        // Clamped before the cast: a wild transform must not make the conversion undefined.
        auto edge = [](float v) {
            // Only NaN differs from itself; it becomes 0, as std::clamp would let it through to
            // the cast.
            if (!(v == v)) return 0;
            return static_cast<int32_t>(std::clamp(v, -2.0e9f, 2.0e9f));
        };
        result = TRect(edge(minX), edge(minY), edge(maxX), edge(maxY));
    }
    if (depth != 0)
        for (const auto& child : mChildren) result = TRect::Union(result, child->GetRect(spec, depth - 1));
    return result;
}

void TSprite::SetTexture(const std::shared_ptr<TTexture>& texture) { mTexture = texture; }

void TSprite::SortChildren() {
    mChildren.sort(
        [](const std::shared_ptr<TSprite>& a, const std::shared_ptr<TSprite>& b) { return a->mLayer < b->mLayer; });
}

bool TSprite::AddChild(const std::shared_ptr<TSprite>& child) {
    if (!child) return false;
    // Walks from this sprite up to the root; meeting the child there means it is this sprite or an
    // ancestor.
    for (TSprite* node = this; node; node = node->mParent)
        if (node == child.get()) return false;
    std::shared_ptr<TSprite> keep = child;
    if (child->mParent) child->mParent->RemoveChild(child);
    child->mParent = this;
    // Adding a child to its current parent again moves it behind the others of its layer.
    mChildren.push_back(child);
    SortChildren();
    return true;
}

void TSprite::SetLayer(int layer) {
    if (layer == mLayer) return;
    mLayer = layer;
    // The sort is stable: in layers -1, 0, 0, raising the first to 0 leaves it ahead of the other
    // two.
    if (mParent) mParent->SortChildren();
}
