/*
 * Tests kind checks on assets, a manager that finds assets by name without keeping them alive, and
 * a map that owns assets and can load them through three loader slots. Small fake assets write
 * their Release and Restore calls to a journal, and fake loaders list the names they are asked
 * for, so the tests can compare the exact order of calls. The application's manager pointer and
 * the loader slots outlive a single test, so the tests that set them also clear them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/ScopeExit.h"
#include "support/TempLog.h"
#include "core/TAsset.h"
#include "core/TAssetManager.h"
#include "core/TAssetMap.h"

namespace {

// Asset kinds of the kind tests; every one records its Release and Restore calls.
class TProbeAsset : public TAsset {
public:
    explicit TProbeAsset(std::string name, std::vector<std::string>* journal = nullptr)
        : mName(std::move(name)), mJournal(journal) {}
    // The id is made from this function's own address, so a class needs its own ClassId to be told
    // apart; without one it would answer with its parent's.
    static TClassId ClassId() { return MakeClassId(&TProbeAsset::ClassId); }
    // Compares its own id first and then asks the base, so a texture also counts as a probe and as
    // a plain asset.
    bool IsKindOf(TClassId id) const override { return id == ClassId() || TAsset::IsKindOf(id); }
    void Release() override { Note("release "); }
    void Restore() override { Note("restore "); }
    const std::string& Name() const { return mName; }

private:
    // Without a journal the call leaves no trace, which suits the tests that do not look at device
    // calls.
    void Note(const char* what) {
        if (mJournal) mJournal->push_back(what + mName);
    }
    std::string mName;
    std::vector<std::string>* mJournal;
};

class TFakeTexture : public TProbeAsset {
public:
    using TProbeAsset::TProbeAsset;
    static TClassId ClassId() { return MakeClassId(&TFakeTexture::ClassId); }
    bool IsKindOf(TClassId id) const override { return id == ClassId() || TProbeAsset::IsKindOf(id); }
};

class TFakeSound : public TProbeAsset {
public:
    using TProbeAsset::TProbeAsset;
    static TClassId ClassId() { return MakeClassId(&TFakeSound::ClassId); }
    bool IsKindOf(TClassId id) const override { return id == ClassId() || TProbeAsset::IsKindOf(id); }
};

TEST(TAsset, KindTestsAndCasts) {
    std::shared_ptr<TAsset> texture = std::make_shared<TFakeTexture>("t");
    EXPECT_TRUE(texture->IsKindOf(TAsset::ClassId()));
    EXPECT_TRUE(texture->IsKindOf(TProbeAsset::ClassId()));
    EXPECT_TRUE(texture->IsKindOf(TFakeTexture::ClassId()));
    EXPECT_FALSE(texture->IsKindOf(TFakeSound::ClassId()));
    // A cast shares the same object rather than copying it, hence the comparison of raw pointers.
    EXPECT_EQ(AssetCast<TFakeTexture>(texture).get(), texture.get());
    EXPECT_EQ(AssetCast<TProbeAsset>(texture).get(), texture.get());
    // A wrong kind and an empty pointer both give an empty result, so callers need a single check.
    EXPECT_EQ(AssetCast<TFakeSound>(texture), nullptr);
    EXPECT_EQ(AssetCast<TFakeSound>(nullptr), nullptr);
    EXPECT_EQ(texture.get()->shared_from_this(), texture);
}

TEST(TAssetManager, WeakCacheAndDeviceWalks) {
    // Declared before the assets, which keep a plain pointer to it, so it outlives them.
    std::vector<std::string> journal;
    TAssetManager manager;
    auto b = std::make_shared<TProbeAsset>("b", &journal);
    auto a = std::make_shared<TProbeAsset>("a", &journal);
    auto gone = std::make_shared<TProbeAsset>("gone", &journal);
    manager.RegisterAsset("b.png", b);
    manager.RegisterAsset("a.png", a);
    manager.RegisterAsset("Z.png", gone);  // sorts first: byte order
    // Drops the last owner. The manager's entry stays behind, but has nothing to refer to.
    gone.reset();

    EXPECT_EQ(manager.FindAsset("a.png"), a);
    // An expired entry looks just like a name that was never registered.
    EXPECT_EQ(manager.FindAsset("Z.png"), nullptr);
    EXPECT_EQ(manager.FindAsset("never.png"), nullptr);

    manager.RestoreAll();  // expired entries stay
    manager.ReleaseAll();  // and go here
    manager.RestoreAll();
    // The walks go by name, not by order of registration: b was registered first, yet a is called
    // first. The expired Z.png sorts ahead of both and is passed over.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"restore a", "restore b", "release a", "release b", "restore a", "restore b"}));

    auto other = std::make_shared<TProbeAsset>("other");
    manager.RegisterAsset("a.png", other);  // replaces
    EXPECT_EQ(manager.FindAsset("a.png"), other);
    manager.RemoveAsset("a.png");
    EXPECT_EQ(manager.FindAsset("a.png"), nullptr);
}

TEST(TAssetManager, WalkSurvivesChangesMadeByTheAssets) {
    // An asset whose Release drops another asset and registers a new one, as a texture that
    // lets go of a shared sub-texture might.
    struct TDropper : TAsset {
        // A plain pointer; the manager only has to live through the walk.
        TAssetManager* manager = nullptr;
        std::shared_ptr<TAsset> held;
        void Release() override {
            // This was the only owner of b, so b dies in the middle of the walk. Its entry, next
            // in line, is then removed, and c is registered with the pointer just emptied.
            held.reset();
            manager->RemoveAsset("b");
            manager->RegisterAsset("c", held);
        }
    };
    TAssetManager manager;
    auto a = std::make_shared<TDropper>();
    a->manager = &manager;
    a->held = std::make_shared<TProbeAsset>("b");
    manager.RegisterAsset("a", a);
    manager.RegisterAsset("b", a->held);
    // The walk stands at a when b disappears and c arrives behind it, so it must not rely on a
    // position that such changes invalidate.
    manager.ReleaseAll();
    EXPECT_EQ(manager.FindAsset("b"), nullptr);
    // Meets the entry c, which holds no asset, and must pass over it.
    manager.RestoreAll();
}

TEST(TAssetManager, ApplicationManagerSeam) {
    // The pointer is shared by the whole process, so this also shows that no earlier test left one
    // set.
    EXPECT_EQ(GetAssetManager(), nullptr);
    TAssetManager manager;
    SetAssetManager(&manager);
    // Declared after the manager and so destroyed before it: the pointer is cleared while the
    // manager still exists.
    const TScopeExit restore([] { SetAssetManager(nullptr); });
    EXPECT_EQ(GetAssetManager(), &manager);
}

class TAssetMapTest : public ::testing::Test {
protected:
    // The installed loaders capture this fixture, and GoogleTest builds a new one for each test,
    // so a loader left in its slot would call into a destroyed object.
    void TearDown() override {
        for (TAssetLoaderSlot slot : {TAssetLoaderSlot::kTexture, TAssetLoaderSlot::kModel, TAssetLoaderSlot::kSound})
            SetAssetLoader(slot, nullptr);
    }
    // A loader of one kind that answers only for names with the given ending.
    template <class T>
    TAssetLoader LoaderFor(std::string ending, std::string tag) {
        return [this, ending, tag](const TString& name) -> std::shared_ptr<TAsset> {
            std::string n = name.CStr();
            // Noted before the ending is looked at, so refusals are listed as well.
            tried.push_back(tag + ":" + n);
            // The length goes first: for a name shorter than the ending, the unsigned subtraction
            // would wrap around.
            if (n.size() < ending.size() || n.compare(n.size() - ending.size(), ending.size(), ending) != 0)
                return nullptr;
            return std::make_shared<T>(n);
        };
    }
    // The order of installation differs from the order of trying the test expects, so that order
    // can only come from the slots.
    void InstallLoaders() {
        SetAssetLoader(TAssetLoaderSlot::kSound, LoaderFor<TFakeSound>(".ogg", "sound"));
        SetAssetLoader(TAssetLoaderSlot::kTexture, LoaderFor<TFakeTexture>(".png", "texture"));
        SetAssetLoader(TAssetLoaderSlot::kModel, LoaderFor<TProbeAsset>(".mesh", "model"));
    }

    TempLog log;
    std::vector<std::string> tried;
};

TEST_F(TAssetMapTest, LoadersAreTriedTextureModelSound) {
    InstallLoaders();
    TAssetMap map;
    // The list ends at the null pointer; no count is passed.
    const char* names[] = {"sfx\\boom.ogg", "gfx/ball.png", "missing.txt", nullptr};
    map.AddAssets(names);
    // Names reach the loaders with forward slashes. The first loader to answer ends the search, so
    // ball.png is offered to the texture loader alone, while missing.txt goes through all three.
    EXPECT_EQ(tried, (std::vector<std::string>{"texture:sfx/boom.ogg", "model:sfx/boom.ogg", "sound:sfx/boom.ogg",
                                               "texture:gfx/ball.png", "texture:missing.txt", "model:missing.txt",
                                               "sound:missing.txt"}));
    EXPECT_NE(AssetCast<TFakeSound>(map.GetAsset("sfx/boom.ogg")), nullptr);
    EXPECT_NE(AssetCast<TFakeTexture>(map.GetAsset("gfx\\ball.png")), nullptr);
    EXPECT_EQ(map.GetAsset("missing.txt"), nullptr);
    // No list at all is accepted as nothing to add.
    map.AddAssets(nullptr);
}

TEST_F(TAssetMapTest, GetSoundNameRules) {
    TAssetMap map;
    auto boom = std::make_shared<TFakeSound>("boom");
    map.AddAsset("sfx/boom.ogg", boom);
    map.AddAsset("gfx\\ball.png", std::make_shared<TFakeTexture>("ball"));

    // Both storing and looking up turn backslashes into slashes, so either spelling finds the
    // asset.
    EXPECT_EQ(map.GetSound<TFakeSound>("sfx\\boom.ogg"), boom);
    EXPECT_EQ(map.GetSound<TFakeSound>("gfx/ball.png"), nullptr);  // a texture: empty, no log line
    EXPECT_FALSE(log.Has("not found"));

    EXPECT_EQ(map.GetSound<TFakeSound>("sfx\\missing.ogg"), nullptr);
    // The log shows the name in its slashed form, not as the caller wrote it.
    EXPECT_TRUE(log.Has(": Sound asset not found: sfx/missing.ogg\r\n")) << log.Text();
}

TEST_F(TAssetMapTest, GetSoundLoadsOnDemand) {
    InstallLoaders();
    TAssetMap map;
    EXPECT_EQ(map.GetSound<TFakeSound>("late.ogg"), nullptr);  // load on demand is off
    // With loading off, a miss is answered without asking any loader.
    EXPECT_TRUE(tried.empty());
    map.SetLoadOnDemand(true);
    std::shared_ptr<TFakeSound> late = map.GetSound<TFakeSound>("late.ogg");
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->Name(), "late.ogg");
    EXPECT_EQ(map.GetSound<TFakeSound>("late.ogg"), late);    // kept: not loaded again
    // The texture loader supplies this one, so the lookup ends as a wrong kind, which is not
    // logged as missing.
    EXPECT_EQ(map.GetSound<TFakeSound>("pic.png"), nullptr);  // loaded, but not a sound
    // Ends in .ogg2, which none of the loaders accept, so this is a true miss and is logged.
    EXPECT_EQ(map.GetSound<TFakeSound>("nowhere.ogg2"), nullptr);
    EXPECT_TRUE(log.Has("Sound asset not found: late.ogg\r\n"));  // the first lookup, before on demand
    EXPECT_TRUE(log.Has("Sound asset not found: nowhere.ogg2\r\n"));
    EXPECT_FALSE(log.Has("pic.png"));
}

TEST_F(TAssetMapTest, MapKeepsItsAssetsAlive) {
    TAssetManager manager;
    std::weak_ptr<TAsset> watch;
    {
        TAssetMap map;
        auto a = std::make_shared<TProbeAsset>("a");
        watch = a;
        manager.RegisterAsset("a", a);
        map.AddAsset("a", a);
        // From here the map is the only owner; the weak pointer and the manager do not count.
        a.reset();
        EXPECT_NE(manager.FindAsset("a"), nullptr);
    }
    // The map has left its scope and taken the asset with it.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(manager.FindAsset("a"), nullptr);
}

}  // namespace
