// ".anm" animation files: little-endian tagged chunks in a fixed order.
//   "ANIM" int32, int32 (both ignored), string sequence name, string source
//   "IMGN" int32 regX, regY, width, height, 4 float32 picture transform, string image, string mask
//   "FRMS" int32 frame count; per frame int32 regX, regY, x, y, w, h, 6 float32 transform,
//          string name, int32 anchor count; per anchor int32 x, y, string name
//   "SCRP" string script (optional: without it the default script is made)
// A string is an int32 byte count and that many bytes, no terminator.
#include <vector>

#include "core/Log.h"
#include "graphics/ByteReader.h"
#include "core/ReadWholeFile.h"
#include "graphics/TAnimationData.h"

namespace {

// The fewest bytes a frame and an anchor can take: they bound the counts a file may claim.
constexpr size_t kMinFrameBytes = 6 * 4 + 6 * 4 + 4 + 4;
constexpr size_t kMinAnchorBytes = 4 + 4 + 4;

bool Fail(const char* file, const char* what) {
    LogPrintf("TAnimationData::LoadAnm: %s: %s", file, what);
    return false;
}

}  // namespace

bool TAnimationData::LoadAnm(const char* file) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(file, &bytes)) return Fail(file, "cannot read");
    TByteReader in(bytes.data(), bytes.size());

    if (!in.Tag("ANIM")) return Fail(file, "no ANIM chunk");
    in.I32();
    in.I32();
    if (!in.String(&mSequenceName) || !in.String(&mSource)) return Fail(file, "sequence name runs past the end");

    if (!in.Tag("IMGN")) return Fail(file, "no IMGN chunk");
    mRegX = in.I32();
    mRegY = in.I32();
    mImageWidth = in.I32();
    mImageHeight = in.I32();
    for (float& value : mImageXform) value = in.F32();
    if (!in.String(&mImageName) || !in.String(&mMaskName)) return Fail(file, "image name runs past the end");

    if (!in.Tag("FRMS")) return Fail(file, "no FRMS chunk");
    int32_t frameCount = in.I32();
    if (frameCount < 0) frameCount = 0;
    if (!in.Has(static_cast<size_t>(frameCount), kMinFrameBytes)) return Fail(file, "frame count runs past the end");
    mFrames.clear();
    mFrames.reserve(static_cast<size_t>(frameCount));
    for (int32_t i = 0; i < frameCount; ++i) {
        TAnimationFrame frame;
        frame.mRegX = in.I32();
        frame.mRegY = in.I32();
        frame.mX = in.I32();
        frame.mY = in.I32();
        frame.mW = in.I32();
        frame.mH = in.I32();
        for (float& value : frame.mTransform) value = in.F32();
        if (!in.String(&frame.mName)) return Fail(file, "frame name runs past the end");
        int32_t anchorCount = in.I32();
        if (anchorCount < 0) anchorCount = 0;
        if (!in.Has(static_cast<size_t>(anchorCount), kMinAnchorBytes))
            return Fail(file, "anchor count runs past the end");
        frame.mAnchors.resize(static_cast<size_t>(anchorCount));
        for (TAnimationAnchor& anchor : frame.mAnchors) {
            anchor.mX = in.I32();
            anchor.mY = in.I32();
            if (!in.String(&anchor.mName)) return Fail(file, "anchor name runs past the end");
        }
        GrowMaxFrame(frame);
        mFrames.push_back(std::move(frame));
    }

    if (in.Tag("SCRP")) {
        if (!in.String(&mScript)) return Fail(file, "script runs past the end");
    } else {
        MakeDefaultScript();
    }
    return true;
}
