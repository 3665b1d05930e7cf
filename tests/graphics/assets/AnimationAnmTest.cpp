/*
 * Feeds hand-built binary animation files to TAnimationData::Load and checks the fields it fills
 * or the log line it leaves on failure. TAnm appends tags, integers, floats and length-prefixed
 * strings to a byte string, and the fixture's TMemoryFiles serves that string under a file name. A
 * file has to be added before Load runs, because Load looks it up by name. The tests cover a
 * complete file, a missing script, missing or truncated chunks, and negative counts.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/TempLog.h"
#include "AssetTestSupport.h"
#include "graphics/TAnimationData.h"

using namespace assettest;

namespace {

// Builds ".anm" bytes field by field.
struct TAnm {
    // Open to the tests so that they can join a damaged tail to a sound header.
    std::string bytes;
    TAnm& Tag(const char* tag) {
        // Copies exactly four characters, with no length or terminator, so a shorter tag must not
        // be passed.
        bytes.append(tag, 4);
        return *this;
    }
    TAnm& I32(int32_t v) {
        // Shifting the unsigned value keeps the two's complement bytes of negative numbers: -4
        // goes out as FC FF FF FF, lowest byte first.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    TAnm& F32(float f) {
        int32_t v;
        // Takes over the bit pattern instead of converting the value, so 1.0f is written as the
        // integer 0x3F800000.
        std::memcpy(&v, &f, 4);
        return I32(v);
    }
    TAnm& Str(const std::string& s) {
        // The length counts only the characters that follow: "tip" takes seven bytes, 03 00 00 00
        // and three letters.
        I32(static_cast<int32_t>(s.size()));
        bytes += s;
        return *this;
    }
    TAnm& Header() {
        Tag("ANIM").I32(1).I32(2).Str("walk").Str("walk.fla");
        Tag("IMGN").I32(3).I32(4).I32(256).I32(128).F32(1).F32(0).F32(0).F32(1).Str("walk.png").Str("");
        return *this;
    }
    // Writes the anchor count but no anchors. A caller that passes a count must append x, y and
    // name for each anchor itself; the truncation cases leave them out on purpose.
    TAnm& Frame(int regX, int regY, int x, int y, int w, int h, const char* name, int anchors = 0) {
        I32(regX).I32(regY).I32(x).I32(y).I32(w).I32(h);
        for (float t : {0.f, 1.f, -1.f, 0.f, 5.f, 6.f}) F32(t);
        Str(name).I32(anchors);
        return *this;
    }
};

class AnimationAnmTest : public ::testing::Test {
protected:
    TempLog log;
    TMemoryFiles files;
};

std::string Text(const TString& s) { return s.CStr(); }

TEST_F(AnimationAnmTest, ReadsEveryChunk) {
    TAnm anm;
    anm.Header().Tag("FRMS").I32(2);
    anm.Frame(8, 32, 0, 0, 32, 32, "first", 1).I32(3).I32(-4).Str("tip");
    anm.Frame(1, 2, 32, 0, 48, 16, "second");
    anm.Tag("SCRP").Str("function DoAnim() frames{2,1}; end");
    // Stored with its extension while the animation is called plain "walk", so Load has to find
    // the .anm form itself.
    files.Add("walk.anm", anm.bytes);

    TAnimationData data(TString("walk"));
    ASSERT_TRUE(data.Load(TString(), TString()));
    EXPECT_EQ(Text(data.mSequenceName), "walk");
    EXPECT_EQ(Text(data.mSource), "walk.fla");
    EXPECT_EQ(data.mRegX, 3);
    EXPECT_EQ(data.mImageWidth, 256);
    EXPECT_EQ(data.mImageHeight, 128);
    EXPECT_TRUE(data.HasImageXform());
    EXPECT_EQ(Text(data.mImageName), "walk.png");
    EXPECT_EQ(Text(data.mMaskName), "");
    EXPECT_EQ(Text(data.mFolder), "");
    ASSERT_EQ(data.GetFrameCount(), 2);
    // The two maxima are taken separately: 48 comes from the second frame and 32 from the first.
    EXPECT_EQ(data.mMaxFrameWidth, 48);
    EXPECT_EQ(data.mMaxFrameHeight, 32);
    const TAnimationFrame& first = data.mFrames[0];
    EXPECT_EQ(Text(first.mName), "first");
    EXPECT_EQ(first.mRegX, 8);
    EXPECT_EQ(first.mRegY, 32);
    EXPECT_FLOAT_EQ(first.mTransform[2], -1);
    EXPECT_FLOAT_EQ(first.mTransform[5], 6);
    ASSERT_EQ(first.mAnchors.size(), 1u);
    EXPECT_EQ(Text(first.mAnchors[0].mName), "tip");
    EXPECT_EQ(first.mAnchors[0].mY, -4);
    EXPECT_EQ(data.mFrames[1].mX, 32);
    EXPECT_EQ(Text(data.mScript), "function DoAnim() frames{2,1}; end");
}

TEST_F(AnimationAnmTest, WithoutAScriptChunkTheDefaultScriptIsMade) {
    struct Case {
        const char* what;
        // Bytes put right after the last frame, where the SCRP tag would otherwise stand.
        std::string tail;
    } cases[] = {{"file ends after the frames", ""}, {"another chunk", "JUNKxxxx"}, {"a short tag", "SC"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAnm anm;
        anm.Header()
            .Tag("FRMS")
            .I32(3)
            .Frame(0, 0, 0, 0, 1, 1, "a")
            .Frame(0, 0, 0, 0, 1, 1, "b")
            .Frame(0, 0, 0, 0, 1, 1, "c");
        files.Add("x.anm", anm.bytes + c.tail);
        TAnimationData data(TString("x.anm"));
        ASSERT_TRUE(data.Load(TString(), TString()));
        // Script frame numbers start at 1, so mFrames[0] to mFrames[2] are listed as 1,2,3.
        EXPECT_EQ(Text(data.mScript), "function DoAnim()\n    delay(60);\n    frames{1,2,3};\nend\n");
    }
}

TEST_F(AnimationAnmTest, BrokenFilesFailWithALogLine) {
    TAnm header;
    header.Header();
    // Lengths and counts here promise more than the file holds. For example, "frame count past the
    // end" declares two frames, but the one written takes 57 bytes (56 fixed and a one-letter
    // name), leaving nothing for the second. In "frame name past the end" a length of 60 is
    // followed by only 4 bytes.
    struct Case {
        const char* what;
        std::string bytes;
        const char* logged;
    } cases[] = {
        {"empty", "", "no ANIM chunk"},
        {"no IMGN", TAnm().Tag("ANIM").I32(0).I32(0).Str("").Str("").Tag("FRMS").bytes, "no IMGN chunk"},
        {"no FRMS", header.bytes + TAnm().Tag("SCRP").Str("x").bytes, "no FRMS chunk"},
        {"sequence name past the end", TAnm().Tag("ANIM").I32(0).I32(0).I32(1000).bytes, "sequence name runs past"},
        {"image name past the end",
         TAnm()
             .Tag("ANIM")
             .I32(0)
             .I32(0)
             .Str("")
             .Str("")
             .Tag("IMGN")
             .I32(0)
             .I32(0)
             .I32(0)
             .I32(0)
             .F32(0)
             .F32(0)
             .F32(0)
             .F32(0)
             .I32(0x7FFFFFFF)
             .bytes,
         "image name runs past"},
        {"frame count past the end", header.bytes + TAnm().Tag("FRMS").I32(2).Frame(0, 0, 0, 0, 1, 1, "a").bytes,
         "frame count runs past"},
        {"huge frame count", header.bytes + TAnm().Tag("FRMS").I32(0x7FFFFFFF).bytes, "frame count runs past"},
        {"frame name past the end",
         header.bytes + TAnm()
                            .Tag("FRMS")
                            .I32(1)
                            .I32(0)
                            .I32(0)
                            .I32(0)
                            .I32(0)
                            .I32(0)
                            .I32(0)
                            .F32(0)
                            .F32(0)
                            .F32(0)
                            .F32(0)
                            .F32(0)
                            .F32(0)
                            .I32(60)
                            .I32(0)
                            .bytes,
         "frame name runs past"},
        {"anchor count past the end",
         header.bytes + TAnm().Tag("FRMS").I32(1).Frame(0, 0, 0, 0, 1, 1, "a", 5).I32(1).bytes,
         "anchor count runs past"},
        {"anchor name past the end",
         header.bytes + TAnm().Tag("FRMS").I32(1).Frame(0, 0, 0, 0, 1, 1, "a", 1).I32(1).I32(2).I32(100).bytes,
         "anchor name runs past"},
        {"script past the end", header.bytes + TAnm().Tag("FRMS").I32(0).Tag("SCRP").I32(50).Str("x").bytes,
         "script runs past"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.Add("x.anm", c.bytes);
        TAnimationData data(TString("x.anm"));
        EXPECT_FALSE(data.Load(TString(), TString()));
        EXPECT_TRUE(log.Has(std::string("x.anm: ") + c.logged)) << log.Text();
    }
}

TEST_F(AnimationAnmTest, NegativeCountsAndLengthsReadAsNone) {
    TAnm anm;
    // A negative length is followed by no characters, so the next field must be read directly
    // behind it: after the -5 of the sequence name comes the 0 of the source, then IMGN. Skipping
    // or stepping back by the length would lose the chunk.
    anm.Tag("ANIM").I32(0).I32(0).I32(-5).I32(0).Tag("IMGN").I32(0).I32(0).I32(0).I32(0);
    // kNoImageXform in the first float marks a picture without a transform, whatever the other
    // three hold.
    anm.F32(kNoImageXform).F32(0).F32(0).F32(0).I32(-1).I32(-1);
    anm.Tag("FRMS").I32(1).Frame(0, 0, 0, 0, 2, 2, "a", -3).Tag("SCRP").I32(-1);
    files.Add("x.anm", anm.bytes);
    TAnimationData data(TString("x.anm"));
    ASSERT_TRUE(data.Load(TString(), TString()));
    EXPECT_EQ(Text(data.mSequenceName), "");
    EXPECT_FALSE(data.HasImageXform());
    ASSERT_EQ(data.GetFrameCount(), 1);
    EXPECT_TRUE(data.mFrames[0].mAnchors.empty());
    // A script chunk of negative length still counts as a script, so no default one takes its
    // place.
    EXPECT_EQ(Text(data.mScript), "");
}

}  // namespace
