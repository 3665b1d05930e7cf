// Sprite trees: draw order by layer and depth, visibility, rectangles, re-sorting and the
// parent links.

#include "graphics/TSprite.h"
#include "graphics/TTexture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records its draws; a texture without a device.
class TRecordingTexture : public TTexture {
public:
    // The log is held by reference so that several textures can write into one list, which shows
    // the order across a whole tree. It has to outlive the textures.
    TRecordingTexture(std::vector<std::string>& log, std::string name, int width = 10, int height = 20)
        : mLog(log), mName(std::move(name)), mWidth(width), mHeight(height) {}
    void Draw(const TDrawSpec& spec) override {
        mLog.push_back(mName);
        mSpecs.push_back(spec);
    }
    int32_t GetWidth() const override { return mWidth; }
    int32_t GetHeight() const override { return mHeight; }
    std::vector<TDrawSpec> mSpecs;

private:
    std::vector<std::string>& mLog;
    std::string mName;
    int mWidth, mHeight;
};

// The log is declared before the root because members are destroyed in reverse order: the sprites
// and their textures go before the list they refer to.
struct TTree {
    std::vector<std::string> log;
    std::shared_ptr<TSprite> root = std::make_shared<TSprite>(0);
    std::shared_ptr<TSprite> Add(const std::shared_ptr<TSprite>& parent, int layer, const std::string& name) {
        auto sprite = std::make_shared<TSprite>(layer);
        sprite->SetTexture(std::make_shared<TRecordingTexture>(log, name));
        parent->AddChild(sprite);
        return sprite;
    }
};

TEST(SpriteTest, ChildrenDrawBelowOrAboveByLayer) {
    TTree tree;
    tree.root->SetTexture(std::make_shared<TRecordingTexture>(tree.log, "parent"));
    tree.Add(tree.root, 5, "5");
    tree.Add(tree.root, -1, "-1");
    tree.Add(tree.root, 0, "0");
    tree.Add(tree.root, -2, "-2");
    // Negative layers draw before the parent's own texture, zero and above after it, in ascending
    // order. Equal layers keep the order in which they were added.
    tree.Add(tree.root, 0, "0b");  // same layer: after the earlier one
    tree.root->Draw(TDrawSpec(), -1);
    EXPECT_EQ(tree.log, (std::vector<std::string>{"-2", "-1", "parent", "0", "0b", "5"}));
}

TEST(SpriteTest, DepthAndVisibilityLimitWhatIsDrawn) {
    struct TCase {
        const char* what;
        // The depth is the number of levels below the root that still draw, and -1 means no limit.
        // An invisible sprite hides its whole subtree, so the grandchild vanishes with its parent.
        int depth;
        bool childVisible, rootVisible;
        std::vector<std::string> drawn;
    } cases[] = {
        {"depth 0", 0, true, true, {"root"}},
        {"depth 1", 1, true, true, {"root", "child", "sibling"}},
        {"whole tree", -1, true, true, {"root", "child", "grandchild", "sibling"}},
        {"invisible child", -1, false, true, {"root", "sibling"}},
        {"invisible root", -1, true, false, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TTree tree;
        tree.root->SetTexture(std::make_shared<TRecordingTexture>(tree.log, "root"));
        auto child = tree.Add(tree.root, 1, "child");
        tree.Add(child, 0, "grandchild");
        tree.Add(tree.root, 2, "sibling");
        child->mVisible = c.childVisible;
        tree.root->mVisible = c.rootVisible;
        tree.root->Draw(TDrawSpec(), c.depth);
        EXPECT_EQ(tree.log, c.drawn);
    }
}

TEST(SpriteTest, ChildSpecsArePlacedInsideTheParents) {
    TTree tree;
    tree.root->mSpec = TDrawSpec(TVec2(100, 50), 0.5f, 1.0f, kDrawMirrorX);
    auto child = tree.Add(tree.root, 0, "child");
    child->mSpec = TDrawSpec(TVec2(10, 0), 0.5f);
    tree.root->Draw(TDrawSpec(), -1);
    auto* texture = static_cast<TRecordingTexture*>(child->GetTexture().get());
    ASSERT_EQ(texture->mSpecs.size(), 1u);
    const TVec2 at = texture->mSpecs[0].mMatrix.TransformPoint(TVec2());
    // The child lands at 100 + 10, not 100 - 10: the parent's mirroring is passed on as a flag but
    // does not flip the child's offset. The alphas multiply, 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(at.x, 110);
    EXPECT_FLOAT_EQ(at.y, 50);
    EXPECT_FLOAT_EQ(texture->mSpecs[0].mAlpha, 0.25f);
    EXPECT_EQ(texture->mSpecs[0].mFlags & kDrawMirrorX, kDrawMirrorX);
}

TEST(SpriteTest, RectanglesCoverTextureAndChildren) {
    std::vector<std::string> log;
    auto sprite = std::make_shared<TSprite>(0);
    // With nothing to measure the rectangle is inside out, left far above right, so that joining
    // it with a real rectangle gives that rectangle unchanged.
    EXPECT_EQ(sprite->GetRect(TDrawSpec(), -1).left, 10000000);
    EXPECT_EQ(sprite->GetRect(TDrawSpec(), -1).right, -10000000);

    sprite->SetTexture(std::make_shared<TRecordingTexture>(log, "a", 10, 20));
    sprite->mSpec = TDrawSpec(TVec2(100, 100));
    TRect r = sprite->GetRect(TDrawSpec(), -1);
    // Without a pivot the texture is centred on its position: 10 x 20 around (100, 100) gives 95
    // to 105 and 90 to 110.
    EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}), std::vector<int>({95, 90, 105, 110}));

    sprite->mSpec.mFlags |= kDrawPivot;
    // The pivot is given in texture pixels. With (0, 20), the bottom-left corner, on (100, 100),
    // the texture covers 100 to 110 and 80 to 100.
    sprite->mSpec.mPivot = TVec2(0, 20);
    r = sprite->GetRect(TDrawSpec(), -1);
    EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}), std::vector<int>({100, 80, 110, 100}));

    auto child = std::make_shared<TSprite>(0);
    child->SetTexture(std::make_shared<TRecordingTexture>(log, "b", 4, 4));
    // The child's offset counts from the parent's position, so its centre is (150, 100) and it
    // covers 148 to 152 and 98 to 102. The union with the parent is then (100, 80, 152, 102).
    child->mSpec = TDrawSpec(TVec2(50, 0));
    sprite->AddChild(child);
    r = sprite->GetRect(TDrawSpec(), -1);
    EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}), std::vector<int>({100, 80, 152, 102}));
    r = sprite->GetRect(TDrawSpec(), 0);
    EXPECT_EQ(r.right, 110) << "depth 0 leaves the children out";
    EXPECT_TRUE(log.empty()) << "measuring draws nothing";
}

TEST(SpriteTest, LayersParentsAndRemoval) {
    TTree tree;
    auto a = tree.Add(tree.root, 1, "a");
    auto b = tree.Add(tree.root, 2, "b");
    EXPECT_EQ(tree.root->GetChildren().front(), a);
    b->SetLayer(0);
    EXPECT_EQ(tree.root->GetChildren().front(), b) << "a new layer re-sorts the parent at once";

    auto stranger = std::make_shared<TSprite>(0);
    // Removing a sprite that is not a child reports false and leaves the list as it was.
    EXPECT_FALSE(tree.root->RemoveChild(stranger));
    EXPECT_EQ(tree.root->GetChildren().size(), 2u);
    EXPECT_TRUE(tree.root->RemoveChild(a));
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(tree.root->GetChildren().size(), 1u);

    // Accepting an ancestor, or the sprite itself, would close a loop in the tree, and drawing it
    // to full depth would never end.
    EXPECT_FALSE(b->AddChild(tree.root)) << "an ancestor cannot become a child";
    EXPECT_FALSE(b->AddChild(b));
    // Sprite a already left the root above, so moving b under a leaves the root without children.
    EXPECT_TRUE(a->AddChild(b)) << "a child moves from its old parent";
    EXPECT_TRUE(tree.root->GetChildren().empty());
    EXPECT_EQ(b->GetParent(), a.get());

    // This was the last owner of a, so a is destroyed here. Its children must have their parent
    // link cleared, or b would keep a dangling pointer.
    a.reset();
    EXPECT_EQ(b->GetParent(), nullptr) << "a child held elsewhere outlives its parent as a root";
}

}  // namespace
