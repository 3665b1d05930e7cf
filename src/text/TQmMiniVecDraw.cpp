/*
 * Places glyphs on the pixel grid, replays their cached runs or has them rasterised, and gathers
 * the runs as vertex pairs in one batch. Begin fixes the pen and the target, DrawGlyph adds runs,
 * and a full batch or Flush sends them to the locked target or the line sink. Colours are looked
 * up when a run is output, so SetColor has to come before the glyphs it should affect. Flush has
 * to end the drawing, or the last runs stay in the batch.
 */
#include "text/TQmMiniVecDraw.h"

#include <algorithm>
#include <cmath>

namespace {

// In vertices, two for each run. Room for a pair is not tested before writing, so the batch size
// must stay even and no larger than mVertices.
constexpr int kFullBatch = 256;

// Pixel positions from outside: a value that is no number or lies far off any surface must
// not reach an integer conversion.
int TruncatePosition(float v) {
    constexpr float kFar = 1.0e7f;
    // Written as a negated test so that NaN lands here too; v != v then picks it out and gives 0.
    if (!(v > -kFar)) return v != v ? 0 : -static_cast<int>(kFar);
    if (v > kFar) return static_cast<int>(kFar);
    return static_cast<int>(v);
}

}  // namespace

TQmMiniVecDraw::TQmMiniVecDraw(TMiniVecLineSink* lines) : mLines(lines), mVertices(kFullBatch) {
    mEdges.resize(512);
    // Kept as long as mEdges, so that even a row crossed by every edge fits.
    mActive.resize(mEdges.size());
    mStarting.resize(mEdges.size());
    mRows.assign(4096, -1);
}

TQmMiniVecDraw::~TQmMiniVecDraw() {
    // Only releases the lock; runs still in the batch are not written.
    if (mTarget && mLocked) mTarget->Unlock();
}

void TQmMiniVecDraw::SetColor(int index, const TVec4& colour, float alpha) {
    if (index < 0 || index > 255) return;
    const TColor32 c = TColor32::FromColor(colour);
    float scaled = static_cast<float>(c.GetAlpha()) * alpha;
    // The negated comparison also turns a NaN alpha into 0.
    if (!(scaled > 0)) scaled = 0;
    if (scaled > 255) scaled = 255;
    const int a = static_cast<int>(scaled);
    static constexpr int kWeights4[4] = {17, 40, 73, 128};
    // The colour's own alpha byte replaced by each ramp entry's.
    const std::uint32_t rgb = c.Value() & 0xFFFFFFu;
    const auto entry = [&](int weight) { return TColor32(static_cast<std::uint32_t>((a * weight) >> 8) << 24 | rgb); };
    for (int w = 0; w < 4; ++w)
        mRamps4[static_cast<std::size_t>(index)][static_cast<std::size_t>(w)] = entry(kWeights4[w]);
    auto& ramp = mRamps32[static_cast<std::size_t>(LayerOf(index))];
    // With a = 200, entry 7 has weight 128 and gives 200 * 128 >> 8 = 100. Entry 15 has weight 256
    // and keeps a unchanged.
    for (int k = 0; k < 32; ++k) ramp[static_cast<std::size_t>(k)] = entry(k < 16 ? 16 * (k + 1) : 255);
}

bool TQmMiniVecDraw::Begin(float x, float y, std::shared_ptr<TMiniVecTarget> target) {
    if (mLines) mLines->UnbindTexture();
    mPenX = TruncatePosition(x);
    mPenY = TruncatePosition(y);
    // The remainder has the sign of x, which matches the pen's truncation towards zero. For x =
    // -2.25 the pen is -2 and the phase -1; DrawGlyph turns that into pixel -1 and phase 3, and -3
    // + 0.75 is -2.25 again.
    mPhaseX = TruncatePosition(x * 4) % 4;
    mPhaseY = TruncatePosition(y * 4) % 4;
    if (target != mTarget) {
        // The old target must receive its runs and be unlocked before it is replaced. Under an
        // unchanged target the lock and the batch carry on, as vertices already hold absolute
        // positions.
        if (mTarget) Flush();
        mTarget = std::move(target);
        mLocked = mTarget && mTarget->Lock(&mPixels);
    }
    return true;
}

void TQmMiniVecDraw::DrawGlyph(TMvecOutline outline, int x, int y) {
    if (!outline || !ScaleUsable()) return;
    const int glyphX = x + mPhaseX;
    const int glyphY = y + mPhaseY;
    // Shift and mask round down for negative values as well: -1 becomes pixel -1 with phase 3. Set
    // before the cache lookup because replaying and rasterising both read it.
    mGlyphPixelX = glyphX >> 2;
    mGlyphPhaseX = glyphX & 3;
    // Whole pixels and colours are left out, so one recording serves any position and colour. The
    // outline is known by its address alone, so its bytes must not change while runs are cached.
    TMiniVecGlyphKey key;
    key.outline = outline.begin;
    key.xPhase = glyphX & 3;
    key.yPhase = glyphY & 3;
    key.scaleX = mScaleX;
    key.scaleY = mScaleY;
    key.thickness0 = mThickness[0];
    key.thickness1 = mThickness[1];
    key.italic = mItalic;
    key.cos = mCos;
    key.sin = mSin;
    TMiniVecRunCache::TPosition start;
    if (mCache.Find(key, &start)) {
        Replay(start, glyphY);
        return;
    }
    mCache.BeginRecording(key);
    RasteriseGlyph(key, outline, glyphY);
    mCache.EndRecording();
}

void TQmMiniVecDraw::Replay(TMiniVecRunCache::TPosition start, int glyphY) {
    // The hot path of repeated text: vertices are written straight from the records.
    const float baseX = static_cast<float>(mPenX + mGlyphPixelX);
    const float baseY = static_cast<float>((glyphY >> 2) + mPenY) + mOffsets.c;
    const float a = baseX + mOffsets.a, b = baseX + mOffsets.b;
    while (const TMiniVecRun* run = mCache.Next(&start)) {
        TMiniVecVertex* v = &mVertices[static_cast<std::size_t>(mVerticesFilled)];
        // The masks keep both indices inside the ramp arrays.
        const std::uint32_t colour = mRamps32[run->layer & 3][run->level & 31].Value();
        const float y = baseY + static_cast<float>(run->y);
        v[0] = TMiniVecVertex{a + static_cast<float>(run->startX), y, 0.1f, 0.5f, colour, 0, 0, 0};
        v[1] = TMiniVecVertex{b + static_cast<float>(run->endX), y, 0.1f, 0.5f, colour, 0, 0, 0};
        mVerticesFilled += 2;
        if (mVerticesFilled >= mBatchSize) FlushBatch();
    }
}

void TQmMiniVecDraw::FlushBatch() {
    if (mVerticesFilled == 0) return;
    if (mTarget) {
        WriteBatchToTarget();
    } else if (mLines) {
        mLines->DrawLineList(mVertices.data(), mVerticesFilled);
    }
    mVerticesFilled = 0;
}

void TQmMiniVecDraw::WriteBatchToTarget() {
    if (!mLocked || mPixels.pixels == nullptr) return;
    for (int i = 0; i + 1 < mVerticesFilled; i += 2) {
        const TMiniVecVertex& v0 = mVertices[static_cast<std::size_t>(i)];
        const TMiniVecVertex& v1 = mVertices[static_cast<std::size_t>(i) + 1];
        // Takes off the offset added when the line was made: 12.25 - 0.25 is row 12. The span
        // offsets must therefore not change while runs are pending.
        const int row = TruncatePosition(v0.y - mOffsets.c);
        if (row < 0 || row >= mPixels.height) continue;
        int start = TruncatePosition(v0.x - mOffsets.a);
        int end = TruncatePosition(v1.x - mOffsets.b);
        if (start >= mPixels.width) continue;
        // A run wholly left of the surface has end <= 0 and, with start at 0, writes nothing.
        if (start < 0) start = 0;
        // The end is exclusive, so the last column is reachable.
        if (end > mPixels.width) end = mPixels.width;
        // The row offset is applied before the cast, so pitch is not counted in 32-bit pixels. The
        // product is formed in ptrdiff_t to keep it from overflowing int.
        auto* pixels =
            reinterpret_cast<std::uint32_t*>(mPixels.pixels + static_cast<std::ptrdiff_t>(row) * mPixels.pitch);
        const TColor32 colour(v0.diffuse);
        if (mCopyPixels) {
            for (int p = start; p < end; ++p) pixels[p] = colour.Value();
            continue;
        }
        for (int p = start; p < end; ++p) pixels[p] = MiniVecBlend(pixels[p], colour.Value());
    }
}

TMvecOutline TQmMiniVecDraw::GetBarOutline(int x0, int y0, int x1, int y1) {
    // The outline stores 16-bit coordinates. Clamping before the lookup lets boxes that end up
    // equal share one entry.
    const auto clamp = [](int v) { return std::max(-32768, std::min(32767, v)); };
    const std::array<int, 4> box = {clamp(x0), clamp(y0), clamp(x1), clamp(y1)};
    // Map entries do not move when others are added, and the bytes are written once, so the
    // returned address can serve as a cache key.
    std::vector<std::uint8_t>& bytes = mBars[box];
    if (bytes.empty()) {
        const auto point = [&](std::uint8_t command, int x, int y) {
            bytes.push_back(command);
            for (int v : {x, y}) {
                const auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
                // Low byte first: -2 is 0xFFFE and is stored as FE FF.
                bytes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
                bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
            }
        };
        bytes = {kMvecLeftFill, 1};
        point(kMvecMoveTo, box[0], box[1]);
        point(kMvecLineTo, box[2], box[1]);
        point(kMvecLineTo, box[2], box[3]);
        point(kMvecLineTo, box[0], box[3]);
        point(kMvecLineTo, box[0], box[1]);
        bytes.push_back(kMvecEnd);
    }
    return TMvecOutline{bytes.data(), bytes.data() + bytes.size()};
}

void TQmMiniVecDraw::Flush() {
    // Has to run before the unlock, since it writes through mPixels.
    FlushBatch();
    if (!mTarget) return;
    if (mLocked) {
        mTarget->Unlock();
        mLocked = false;
        if (mLines) mLines->TargetOutputDone();
    }
    // Forgetting the target makes the next Begin lock it again even if it is the same one; the
    // pixel pointer is dropped with the lock.
    mTarget.reset();
    mPixels = TMiniVecPixels();
}
