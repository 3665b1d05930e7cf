#pragma once
// The vector glyph rasteriser: scan-converts MVC4 outlines, with optional thick strokes for
// outlined and bold text, at 4 x 4 samples per pixel and sends every run of equal coverage as
// one horizontal line, either to the renderer as a line list or into the pixels of a locked
// target. Each glyph's runs are cached per size, style and sub-pixel phase and replayed on
// later draws, taking the colours of the draw that replays them; at another vertical phase a
// glyph is drawn from the spans its sub-scanlines left (text/MiniVecSpanCache.h).
//
// Colour indices: 0 transparent, 1 the fill (the text colour), 2..253 the glyph's own colours,
// 254 stroke slot 1, 255 stroke slot 0. They map onto four layers drawn in the order 0, 1, 2, 3
// (stroke 0, stroke 1, glyph colours, fill), so strokes lie under the fill; colours of one
// layer share its ramp: the last one set colours all of the layer's runs.

#include <array>
#include <map>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/TColor32.h"
#include "core/Vector.h"
#include "text/MiniVecCoverage.h"
#include "text/MiniVecOutput.h"
#include "text/MiniVecRunCache.h"
#include "text/MiniVecSpanCache.h"
#include "text/mvec/MvecOutline.h"

class TQmMiniVecDraw {
public:
    // Runs drawn without a target go to `lines` (may be null: they are then dropped).
    explicit TQmMiniVecDraw(TMiniVecLineSink* lines);
    ~TQmMiniVecDraw();
    TQmMiniVecDraw(const TQmMiniVecDraw&) = delete;
    TQmMiniVecDraw& operator=(const TQmMiniVecDraw&) = delete;

    // Quarter pixels per font unit.
    float mScaleX = 1;
    float mScaleY = 1;
    // The rotation; mSin 0 means none.
    float mCos = 1;
    float mSin = 0;
    // Stroke thickness in pixels of slot 0 and slot 1 (0 = none; slot 1 only with slot 0).
    std::array<float, 2> mThickness{};
    // Shears x by -y / 3 (font units, before scaling).
    bool mItalic = false;
    // Target output writes colour and alpha as they are instead of blending.
    bool mCopyPixels = false;

    void SetColor(int index, const TVec4& colour, float alpha);
    // Starts drawing at (x, y) pixels, into `target` when it is not empty. Always true.
    bool Begin(float x, float y, std::shared_ptr<TMiniVecTarget> target);
    // x and y in quarter pixels from the Begin position.
    void DrawGlyph(TMvecOutline outline, int x, int y);
    // Sends the pending runs and ends the target output.
    void Flush();

    // Finds the span offsets with which test lines cover exactly the pixels meant; on a device
    // that loses most test lines, batches shrink to 64 vertices and the test runs once more.
    void TestRenderPath(TMiniVecProbe& probe);

    // A filled box from (x0, y0) to (x1, y1), in 1/128 font units, for cursors and underlines.
    // Boxes live as long as the rasteriser, so their runs may be cached like any glyph's.
    TMvecOutline GetBarOutline(int x0, int y0, int x1, int y1);

    // Span offsets added to a run's start x, end x and y when it becomes a line.
    struct TSpanOffsets {
        float a = 0.25f;
        float b = 0.25f;
        float c = 0.25f;
    };
    const TSpanOffsets& GetSpanOffsets() const { return mOffsets; }
    void SetSpanOffsets(const TSpanOffsets& offsets) { mOffsets = offsets; }
    int GetBatchSize() const { return mBatchSize; }
    const TMiniVecRunCache& GetRunCache() const { return mCache; }
    const TMiniVecSpanCache& GetSpanCache() const { return mSpans; }

private:
    // An edge as the sub-scanline rows take it up: its crossing of the row it is filed in (the
    // glyph's phase added) and its step to the next row, held in place so the row loops read
    // nothing else.
    struct TActiveEdge {
        float x;
        float dxdy;
        int lastRow;  // the last row it crosses
        std::uint8_t fill;
        std::uint8_t slot;
        // Set in the row it is filed in when that row's sample line lies above the edge's top.
        std::uint8_t unwalked;
        std::uint8_t unused;
    };
    static_assert(sizeof(TActiveEdge) == 16, "active edges are moved about in every row");
    struct TEdge {
        TActiveEdge active;
        int nextInRow;  // the next edge filed in the same row, -1 for none
    };

    // Outline interpretation and scan conversion (MiniVecScan.cpp).
    bool ScaleUsable() const;
    void RasteriseGlyph(const TMiniVecGlyphKey& key, TMvecOutline outline, int glyphY);
    void DefineGlyphColour(const TMvecCommand& c);
    void Sweep(const TMiniVecGlyphKey& key, TMvecOutline outline, int glyphY);
    void ReplaySpans(const TMiniVecSpanCache::TGlyph& glyph, int glyphY);
    void ResetGlyphState();
    void AddSegment(float x0, float y0, float x1, float y1);
    void AddStroke(float x0, float y0, float x1, float y1, int slot);
    void AddEdge(float x0, float y0, float x1, float y1, int fill, int slot, bool stroke);
    void ScanConvert(int glyphY);
    void WalkRow(int count);
    void EmitPixelRow(int pixelRow, int glyphY);

    // Output (TQmMiniVecDraw.cpp).
    void Replay(TMiniVecRunCache::TPosition start, int glyphY);
    void OutputRun(int startCell, int endCell, int pixelRow, TColor32 colour) {
        const int base = mGlyphPixelX - TMiniVecCoverage::kOrigin;
        OutputLine(base + startCell, base + endCell, pixelRow, colour);
    }
    void OutputLine(int startPixel, int endPixel, int pixelRow, TColor32 colour) {
        const float y = static_cast<float>(pixelRow) + mOffsets.c;
        TMiniVecVertex* v = &mVertices[static_cast<std::size_t>(mVerticesFilled)];
        v[0] =
            TMiniVecVertex{static_cast<float>(mPenX + startPixel) + mOffsets.a, y, 0.1f, 0.5f, colour.Value(), 0, 0, 0};
        v[1] =
            TMiniVecVertex{static_cast<float>(mPenX + endPixel) + mOffsets.b, y, 0.1f, 0.5f, colour.Value(), 0, 0, 0};
        mVerticesFilled += 2;
        if (mVerticesFilled >= mBatchSize) FlushBatch();
    }
    // Calibration (MiniVecCalibration.cpp).
    void DrawTestSpan(int x0, int x1, int quarterRow);
    // The number of empty cells; *found tells whether a correct one set the offsets.
    int ProbeOnce(TMiniVecProbe& probe, bool* found);
    void FlushBatch();
    void WriteBatchToTarget();
    static int LayerOf(int index) {
        if (index == 1) return 3;
        if (index == 254) return 1;
        if (index == 255) return 0;
        return 2;
    }

    TMiniVecLineSink* mLines;

    int mBatchSize = 256;
    std::vector<TMiniVecVertex> mVertices;
    int mVerticesFilled = 0;

    std::array<std::array<TColor32, 4>, 256> mRamps4{};
    std::array<std::array<TColor32, 32>, TMiniVecCoverage::kLayers> mRamps32{};
    int mCurrentIndex = 0;  // the colour whose runs are being gathered
    int mLayer = 0;

    std::vector<TEdge> mEdges;
    int mEdgeCount = 0;
    bool mRestart = false;
    std::vector<int> mRows;  // first edge filed in each sub-scanline row (the rest follow by x), -1 for none
    int mRowsNeeded = 0;
    int mRowOffset = 0;
    float mTableTop = 0;  // quarter pixels: the rows of the table, y in [top, bottom)
    float mTableBottom = 0;
    int mLowRow = 0;
    int mHighRow = -1;
    std::vector<TActiveEdge> mActive;    // edges crossing the current row, by x; as long as mEdges
    std::vector<TActiveEdge> mStarting;  // the edges joining the current row, by x

    // The glyph being interpreted.
    int mPathSlot = 2;
    int mColorCount = 0;
    int mFillBase = 0;
    int mLeftFill = 0;
    int mRightFill = 0;
    float mPointX = 0;
    float mPointY = 0;
    std::array<std::uint8_t, 257> mSlotStates{};  // by slot + 1, for one row's walk

    int mPenX = 0;
    int mPenY = 0;
    int mPhaseX = 0;
    int mPhaseY = 0;
    int mGlyphPixelX = 0;
    int mGlyphPhaseX = 0;  // quarter pixels, 0..3

    TMiniVecCoverage mCoverage;
    TMiniVecRunCache mCache;
    TMiniVecSpanCache mSpans;
    TSpanOffsets mOffsets;

    std::map<std::array<int, 4>, std::vector<std::uint8_t>> mBars;

    std::shared_ptr<TMiniVecTarget> mTarget;
    TMiniVecPixels mPixels;
    bool mLocked = false;
};
