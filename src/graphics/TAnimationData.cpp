/*
 * Loads an animation's description and turns its current frame into drawing instructions. Load
 * comes first and settles the file, the folder and the picture names, which LoadSheet then joins
 * into paths for the caller's loader. After that SetCurrentFrame picks a frame, and the size
 * getters and PlanFrameDraw read it through CurrentFrame, so "no frame" is handled in one place.
 * PlanFrameDraw leaves the caller's spec alone and reports the changes in a TFrameDraw.
 */
#include "graphics/TAnimationData.h"

#include "core/File.h"

#include <cstddef>
#include <cstdint>

namespace {

// Frame numbers come from files: sums of them are kept inside int instead of overflowing.
int ClampedSum(int64_t a, int64_t b) {
    // Callers pass int values widened to 64 bits, so this sum cannot overflow, and negating the
    // smallest int before the call is exact too.
    int64_t sum = a + b;
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return static_cast<int>(sum);
}

}  // namespace

bool TAnimationData::Load(const TString& imageOverride, const TString& maskOverride) {
    TString file = mName;
    if (!FileExists(file)) {
        file = mName + TString(".xml");
        if (!FileExists(file)) {
            file = mName + TString(".anm");
            if (!FileExists(file)) return false;
        }
    }
    bool ok;
    if (file.Find(TString(".xml")) >= 0)
        ok = LoadXml(file.CStr());
    else if (file.Find(TString(".anm")) >= 0)
        ok = LoadAnm(file.CStr());
    else
        return false;
    if (!ok) return false;

    // The later of the two separators ends the folder, so mixed paths work: "data/anim\walk.xml"
    // gives "data/anim\".
    int slash = file.FindChar('/', TString::kBackwards);
    int backslash = file.FindChar('\\', TString::kBackwards);
    int last = slash > backslash ? slash : backslash;
    mFolder = last >= 0 ? file.Substr(0, last + 1) : TString();
    if (!imageOverride.IsEmpty()) mImageName = imageOverride;
    if (!maskOverride.IsEmpty()) mMaskName = maskOverride;
    return true;
}

bool TAnimationData::LoadSheet(const TSheetLoader& load) const {
    bool hasMask = !mMaskName.IsEmpty();
    TString mask = mFolder + mMaskName;
    // A failed first try is not final: the same names are tried again without the folder, which
    // lets an override name a picture elsewhere.
    if (load(mFolder + mImageName, hasMask ? &mask : nullptr)) return true;
    return load(mImageName, hasMask ? &mMaskName : nullptr);
}

void TAnimationData::MakeDefaultScript() {
    TString script("function DoAnim()\n    delay(60);\n");
    if (!mFrames.empty()) {
        script += TString("    frames{1");
        // The script numbers frames from 1 while mFrames counts from 0; three frames give
        // frames{1,2,3}.
        for (int i = 2; i <= GetFrameCount(); ++i) script += TString::Format(",%d", i);
        script += TString("};\n");
    }
    script += TString("end\n");
    mScript = script;
}

void TAnimationData::SetCurrentFrame(int n) {
    if (n >= -1 && n < GetFrameCount()) mCurrentFrame = n;
}

const TAnimationFrame* TAnimationData::CurrentFrame() const {
    if (mCurrentFrame < 0 || mCurrentFrame >= GetFrameCount()) return nullptr;
    return &mFrames[static_cast<size_t>(mCurrentFrame)];
}

int TAnimationData::GetWidth() const {
    const TAnimationFrame* frame = CurrentFrame();
    return frame ? frame->mW : 0;
}

int TAnimationData::GetHeight() const {
    const TAnimationFrame* frame = CurrentFrame();
    return frame ? frame->mH : 0;
}

void TAnimationData::GetRegistrationPoint(int frame, int* x, int* y) const {
    bool valid = frame >= 0 && frame < GetFrameCount();
    *x = valid ? mFrames[static_cast<size_t>(frame)].mRegX : 0;
    *y = valid ? mFrames[static_cast<size_t>(frame)].mRegY : 0;
}

bool TAnimationData::PlanFrameDraw(bool hasPivot, bool mirrorX, bool mirrorY, const TRect* sourceRect,
                                   TFrameDraw* out) const {
    const TAnimationFrame* frame = CurrentFrame();
    if (!frame || frame->mW == 0) return false;
    *out = TFrameDraw();
    if (!hasPivot) {
        out->setPivot = true;
        // Mirroring measures the registration point from the opposite edge: in a frame 40 wide, 10
        // becomes 30.
        float x = static_cast<float>(mirrorX ? ClampedSum(frame->mW, -int64_t{frame->mRegX}) : frame->mRegX);
        float y = static_cast<float>(mirrorY ? ClampedSum(frame->mH, -int64_t{frame->mRegY}) : frame->mRegY);
        out->pivot = TVec2(x, y);
    }
    if (HasImageXform()) {
        const float* t = frame->mTransform;
        out->transform = true;
        out->frameMatrix = TMat3(t[0], t[1], 0, t[2], t[3], 0, 0, 0, 1);
    }
    TRect frameRect(frame->mX, frame->mY, ClampedSum(frame->mX, frame->mW), ClampedSum(frame->mY, frame->mH));
    if (sourceRect) {
        // For a frame at (100, 50) sized 40 x 40, the source (10, 0, 60, 20) moves to (110, 50,
        // 160, 70) and is clipped to (110, 50, 140, 70), so neighbouring frames of the sheet never
        // show.
        TRect relative(ClampedSum(sourceRect->left, frame->mX), ClampedSum(sourceRect->top, frame->mY),
                       ClampedSum(sourceRect->right, frame->mX), ClampedSum(sourceRect->bottom, frame->mY));
        out->source = TRect::Intersect(relative, frameRect);
    } else {
        out->source = frameRect;
    }
    return true;
}

void TAnimationData::GrowMaxFrame(const TAnimationFrame& frame) {
    if (frame.mW > mMaxFrameWidth) mMaxFrameWidth = frame.mW;
    if (frame.mH > mMaxFrameHeight) mMaxFrameHeight = frame.mH;
}
