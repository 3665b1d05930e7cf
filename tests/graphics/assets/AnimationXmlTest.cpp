/*
 * Loads XML animation descriptions from memory and checks what TAnimationData keeps of them.
 * Several tests share kSheet, while short descriptions written in place cover missing parts and
 * odd numbers. Other tests follow the search for the file by extension, the names a caller may
 * override, and the script made when none is given. Load must succeed before LoadSheet is used,
 * because the folder and picture names it tries come from the description.
 */
#include <gtest/gtest.h>

#include "support/TempLog.h"
#include "AssetTestSupport.h"
#include "graphics/TAnimationData.h"

using namespace assettest;

namespace {

class AnimationXmlTest : public ::testing::Test {
protected:
    TempLog log;
    TMemoryFiles files;
};

std::string Str(const TString& s) { return s.CStr(); }

// Frame a gives no registration point or transform, b gives both, c gives neither again, and d
// gives a transform that is too short, so inheritance can be followed from frame to frame. The
// greatest width (b, 40) and the greatest height (c, 48) lie in different frames.
const char* const kSheet = R"(<sequence name="spin" source="spin.fla">
  <img name="spin.png" mask="spinmask.png" w="128" h="64" regx="5" regy="6" xform="2 0 0 3"/>
  <framelist>
    <frame name="a" x="0" y="0" w="32" h="32"/>
    <frame name="b" x="32" y="0" w="40" h="16" regx="8" regy="32" xform="0 1 -1 0 7 9">
      <anchor name="hand" x="3" y="4"/>
      <anchor name="foot" x="-1" y="20"/>
    </frame>
    <frame name="c" x="64" y="0" w="16" h="48"/>
    <frame name="d" x="80" y="0" w="8" h="8" regx="1" regy="2" xform="1  5 6"/>
  </framelist>
  <script luascript="function DoAnim() frames{4,3,2,1}; end"/>
</sequence>)";

TEST_F(AnimationXmlTest, ReadsTheSheetFramesAnchorsAndScript) {
    files.Add("anim/spin.xml", kSheet);
    TAnimationData data(TString("anim/spin.xml"));
    ASSERT_TRUE(data.Load(TString(), TString()));
    EXPECT_EQ(Str(data.mSequenceName), "spin");
    EXPECT_EQ(Str(data.mSource), "spin.fla");
    EXPECT_EQ(Str(data.mImageName), "spin.png");
    EXPECT_EQ(Str(data.mMaskName), "spinmask.png");
    // The folder keeps its closing slash, so a picture name can be put directly behind it.
    EXPECT_EQ(Str(data.mFolder), "anim/");
    EXPECT_EQ(data.mImageWidth, 128);
    EXPECT_EQ(data.mImageHeight, 64);
    EXPECT_EQ(data.mRegX, 5);
    EXPECT_EQ(data.mRegY, 6);
    EXPECT_TRUE(data.HasImageXform());
    EXPECT_FLOAT_EQ(data.mImageXform[1], 0);
    EXPECT_FLOAT_EQ(data.mImageXform[3], 3);
    EXPECT_EQ(Str(data.mScript), "function DoAnim() frames{4,3,2,1}; end");
    ASSERT_EQ(data.GetFrameCount(), 4);
    EXPECT_EQ(data.mMaxFrameWidth, 40);
    EXPECT_EQ(data.mMaxFrameHeight, 48);

    const TAnimationFrame& b = data.mFrames[1];
    EXPECT_EQ(Str(b.mName), "b");
    EXPECT_EQ(b.mX, 32);
    EXPECT_EQ(b.mW, 40);
    EXPECT_EQ(b.mH, 16);
    ASSERT_EQ(b.mAnchors.size(), 2u);
    EXPECT_EQ(Str(b.mAnchors[1].mName), "foot");
    EXPECT_EQ(b.mAnchors[1].mX, -1);
    EXPECT_EQ(b.mAnchors[1].mY, 20);
    EXPECT_TRUE(data.mFrames[0].mAnchors.empty());
}

TEST_F(AnimationXmlTest, FramesInheritRegistrationPointsAndTransforms) {
    files.Add("spin.xml", kSheet);
    TAnimationData data(TString("spin.xml"));
    ASSERT_TRUE(data.Load(TString(), TString()));
    // For frame 3 the text "1  5 6" fills slots 0 to 3 with 1, 5, 5, 6; slots 4 and 5 keep 7 and
    // 9, which frame 2 had itself taken over from frame 1.
    struct Case {
        int frame, regX, regY;
        std::vector<float> transform;
    } cases[] = {
        {0, 0, 0, {1, 0, 0, 1, 0, 0}},  // nothing given and nothing before: origin and identity
        {1, 8, 32, {0, 1, -1, 0, 7, 9}},
        {2, 8, 32, {0, 1, -1, 0, 7, 9}},  // the previous frame's
        {3, 1, 2, {1, 5, 5, 6, 7, 9}},    // a doubled blank repeats a value; the rest stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        // Starting from -1 shows whether the call really wrote the outputs, since 0 is a valid
        // answer.
        int x = -1, y = -1;
        data.GetRegistrationPoint(c.frame, &x, &y);
        EXPECT_EQ(x, c.regX);
        EXPECT_EQ(y, c.regY);
        for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(data.mFrames[c.frame].mTransform[i], c.transform[i]) << i;
    }
    int x = -1, y = -1;
    // Frame 4 is one past the last; such a number yields the origin instead of reading beyond the
    // list.
    data.GetRegistrationPoint(4, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(AnimationXmlTest, FindsTheFileByNameThenWithXmlThenWithAnm) {
    files.Add("blocks/0.xml", kSheet);
    files.Add("only/anm.anm", "not read as XML");
    struct Case {
        const char* name;
        bool loads;
        const char* folder;
    } cases[] = {
        {"blocks/0.xml", true, "blocks/"},
        {"blocks/0", true, "blocks/"},
        {"blocks/1", false, ""},
        {"only/anm", false, ""},  // found as .anm, and refused as one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAnimationData data{TString(c.name)};
        EXPECT_EQ(data.Load(TString(), TString()), c.loads);
        // A failed load leaves the folder empty, even for "only/anm", whose name has a directory
        // part.
        EXPECT_EQ(Str(data.mFolder), c.folder);
    }
    // This message comes from reading the file as binary, which proves that the .anm name was
    // tried.
    EXPECT_TRUE(log.Has("only/anm.anm: no ANIM chunk"));
}

TEST_F(AnimationXmlTest, OverridesReplaceOnlyTheNamesTheyGive) {
    files.Add("a\\b\\spin.xml", kSheet);
    TAnimationData data(TString("a\\b\\spin"));
    // An empty override means "keep the name from the file", so only the picture name changes.
    ASSERT_TRUE(data.Load(TString("other.png"), TString()));
    EXPECT_EQ(Str(data.mImageName), "other.png");
    EXPECT_EQ(Str(data.mMaskName), "spinmask.png");
    // Backslashes separate folders too and are kept as they were given.
    EXPECT_EQ(Str(data.mFolder), "a\\b\\");
}

TEST_F(AnimationXmlTest, IncompleteDescriptions) {
    // A null script means that its content is not checked after the failed load. The loading cases
    // show how little is needed: an img and one frame, both without attributes. A framelist with
    // only other elements counts as having no frames.
    struct Case {
        const char* what;
        const char* xml;
        bool loads;
        const char* script;
    } cases[] = {
        {"no sequence", "<img name=\"x.png\"/>", false, ""},
        {"no img", "<sequence><framelist><frame w=\"1\"/></framelist></sequence>", false, nullptr},
        {"no framelist", "<sequence><img name=\"x.png\"/></sequence>", false, nullptr},
        {"no frame in the list", "<sequence><img/><framelist><other/></framelist></sequence>", false, nullptr},
        {"script as text", "<sequence><img/><framelist><frame/></framelist><script>frames{1};</script></sequence>",
         true, "frames{1};"},
        {"no script", "<sequence><img/><framelist><frame/><frame/><frame/></framelist></sequence>", true,
         "function DoAnim()\n    delay(60);\n    frames{1,2,3};\nend\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.Add("x.xml", c.xml);
        TAnimationData data(TString("x.xml"));
        EXPECT_EQ(data.Load(TString(), TString()), c.loads);
        if (c.script) {
            EXPECT_EQ(Str(data.mScript), c.script);
        }
    }
}

TEST_F(AnimationXmlTest, NumbersOutOfRangeAreClampedAndPlainTextReadsAsZero) {
    files.Add("x.xml", R"(<sequence><img/><framelist><frame x="99999999999" y="-99999999999" w="abc" h="12px"/>)"
                       "</framelist></sequence>");
    TAnimationData data(TString("x.xml"));
    ASSERT_TRUE(data.Load(TString(), TString()));
    // Values beyond int stop at its limits. Leading digits are used and the rest is dropped, so
    // "12px" gives 12, while "abc" has no digits and gives 0.
    EXPECT_EQ(data.mFrames[0].mX, INT32_MAX);
    EXPECT_EQ(data.mFrames[0].mY, INT32_MIN);
    EXPECT_EQ(data.mFrames[0].mW, 0);
    EXPECT_EQ(data.mFrames[0].mH, 12);
    EXPECT_FALSE(data.HasImageXform());
}

TEST_F(AnimationXmlTest, TheSheetIsLoadedInsideTheAnimationsFolderFirst) {
    files.Add("anim/spin.xml", kSheet);
    TAnimationData data(TString("anim/spin"));
    ASSERT_TRUE(data.Load(TString(), TString()));
    struct Case {
        const char* what;
        const char* mask;
        int succeedOnCall;  // 0: every call fails
        std::vector<std::string> calls;
        bool loads;
    } cases[] = {
        {"found in the folder", "spinmask.png", 1, {"anim/spin.png|anim/spinmask.png"}, true},
        {"found as named", "spinmask.png", 2, {"anim/spin.png|anim/spinmask.png", "spin.png|spinmask.png"}, true},
        {"nowhere", "", 0, {"anim/spin.png|-", "spin.png|-"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the mask name read from kSheet, so one loaded object can serve all the cases.
        data.mMaskName = c.mask;
        std::vector<std::string> calls;
        // Takes the place of the picture loader and records each attempt as image|mask. An empty
        // mask name must arrive as a null pointer, shown as "-", and the search must end at the
        // first success.
        bool loaded = data.LoadSheet([&](const TString& image, const TString* mask) {
            calls.push_back(Str(image) + "|" + (mask ? Str(*mask) : "-"));
            // This call is already in the list, so the size is its number counted from 1, and 0
            // never matches.
            return static_cast<int>(calls.size()) == c.succeedOnCall;
        });
        EXPECT_EQ(loaded, c.loads);
        EXPECT_EQ(calls, c.calls);
    }
    // The name and the two overrides are joined by colons; with both overrides empty, the two
    // colons remain.
    EXPECT_EQ(Str(TAnimationData::CacheKey(TString("blocks/0"), TString(), TString())), "blocks/0::");
}

TEST(DefaultScript, ListsEveryFrameOnceAt60Ms) {
    TAnimationData data(TString("x"));
    data.MakeDefaultScript();
    // Without frames the whole frames line is left out, not written with empty braces.
    EXPECT_EQ(Str(data.mScript), "function DoAnim()\n    delay(60);\nend\n");
    data.mFrames.resize(4);
    // A second call replaces the earlier script instead of adding to it.
    data.MakeDefaultScript();
    EXPECT_EQ(Str(data.mScript), "function DoAnim()\n    delay(60);\n    frames{1,2,3,4};\nend\n");
}

}  // namespace
