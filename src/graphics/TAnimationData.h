#pragma once
// An animation: one sheet picture cut into frames, each with a registration point (the point
// that sits on the draw position), named anchor points and a transform, plus the Lua script
// an animated sprite runs to step through the frames. Read from an XML description or an
// ".anm" file of tagged chunks; both fill the same record. The animated texture owns one and
// draws its current frame of the sheet; this record needs no device.

#include <functional>
#include <vector>

#include "core/TMat3.h"
#include "core/TRect.h"
#include "core/TString.h"
#include "core/Vector.h"

struct TAnimationAnchor {
    TString mName;
    int mX = 0;
    int mY = 0;
};

struct TAnimationFrame {
    TString mName;
    int mX = 0, mY = 0, mW = 0, mH = 0;  // the frame's rectangle in the sheet
    int mRegX = 0, mRegY = 0;            // registration point inside the frame
    std::vector<TAnimationAnchor> mAnchors;
    // The first four values are the linear part (rows (t0, t1), (t2, t3)); the last two are
    // carried. Identity when a file gives none.
    float mTransform[6] = {1, 0, 0, 1, 0, 0};
};

// The first value of mImageXform while the picture has no transform; frame transforms are
// used only when the picture has one.
constexpr float kNoImageXform = -10000000.0f;

// What drawing the current frame changes in the caller's draw spec.
struct TFrameDraw {
    bool setPivot = false;  // the spec had no pivot: set the pivot flag with `pivot`
    TVec2 pivot;
    bool transform = false;  // the spec's matrix becomes matrix x frameMatrix (full product)
    TMat3 frameMatrix;
    TRect source;  // the part of the sheet to draw; the source-rectangle flag is set
};

// Loads a sheet picture by image name and mask name (null without a mask): the texture data's
// file loader, so this record needs no device.
using TSheetLoader = std::function<bool(const TString& image, const TString* mask)>;

class TAnimationData {
public:
    explicit TAnimationData(const TString& name) : mName(name) {}

    // The asset cache key of the animation of that name drawn from that sheet and mask.
    static TString CacheKey(const TString& name, const TString& image, const TString& mask) {
        return name + TString(":") + image + TString(":") + mask;
    }

    // Finds the file (the name as given, else with ".xml", else with ".anm"), reads it by its
    // extension, sets mFolder, then lets non-empty overrides replace the image and mask names.
    bool Load(const TString& imageOverride, const TString& maskOverride);
    // False when the file has no `sequence`, no `img`, or no frame.
    bool LoadXml(const char* file);
    // False, with a log line, when a chunk tag is missing or a count or length runs past the
    // end of the file.
    bool LoadAnm(const char* file);
    // Loads the sheet (after Load): the image and mask names inside mFolder first, then as
    // given. The mask takes part only when a mask name is set.
    bool LoadSheet(const TSheetLoader& load) const;
    // Shows every frame for 60 ms, once.
    void MakeDefaultScript();

    int GetFrameCount() const { return static_cast<int>(mFrames.size()); }
    int GetCurrentFrame() const { return mCurrentFrame; }
    // Ignored unless -1 <= n < frame count; -1 shows nothing.
    void SetCurrentFrame(int n);
    // Null for -1 (and for a current frame the frames no longer hold).
    const TAnimationFrame* CurrentFrame() const;
    // The current frame's size, 0 without one.
    int GetWidth() const;
    int GetHeight() const;
    // (regX, regY) of a frame; (0, 0) for a frame number out of range.
    void GetRegistrationPoint(int frame, int* x, int* y) const;
    bool HasImageXform() const { return mImageXform[0] != kNoImageXform; }

    // How the current frame is drawn, from the parts of the caller's draw spec that matter:
    // whether it has a pivot, its mirror flags and its source rectangle (null without one; it
    // is taken relative to the frame and clipped to it). False when nothing is drawn: no
    // current frame, or a frame 0 wide.
    bool PlanFrameDraw(bool hasPivot, bool mirrorX, bool mirrorY, const TRect* sourceRect, TFrameDraw* out) const;

    TString mSequenceName;
    TString mSource;  // carried only
    TString mName;    // as requested, with or without extension
    TString mImageName;
    TString mMaskName;
    TString mFolder;  // of the animation file, with its trailing slash; empty when none
    TString mScript;  // Lua source
    int mMaxFrameWidth = 0;
    int mMaxFrameHeight = 0;
    int mCurrentFrame = 0;
    int mRegX = 0, mRegY = 0;               // given for the whole picture; carried
    int mImageWidth = 0, mImageHeight = 0;  // likewise
    float mImageXform[4] = {kNoImageXform, 0, 0, 0};
    std::vector<TAnimationFrame> mFrames;

private:
    void GrowMaxFrame(const TAnimationFrame& frame);
};
