// Spans and rows handed to the wide loop: the checks that it can take them, and its view of them.

#include "os/display/SpanBilinear.h"
#include "os/display/SpanBilinearWide.h"

#include <cstdint>

namespace os::display {
namespace {

// Only the top byte of the texture factor, its alpha, is passed on. With the alpha test off the
// reference is 0, whatever mAlphaRef holds. The sizes go in as the last column and row: 255 for a
// texture 256 wide.
TWideRun SharedRun(const TRasterState& st, int64_t du, int64_t dv, int64_t du2, int64_t dv2, const int32_t c[4],
                   const int32_t dc[4]) {
    const TSampler& sampler = st.mSampler;
    return {sampler.mWords,
            du,
            dv,
            du2,
            dv2,
            sampler.mPitchWords,
            sampler.mWidth - 1,
            sampler.mHeight - 1,
            {c[0], c[1], c[2], c[3]},
            {dc[0], dc[1], dc[2], dc[3]},
            st.mStoreMask,
            st.mAlphaTest ? static_cast<int32_t>(st.mAlphaRef) : 0,
            st.mTextureFactor & 0xFF000000u};
}

bool TextureFits(const TSampler& sampler) {
    return WideTextureFits(sampler.mWidth, sampler.mHeight, sampler.mPitchWords);
}

bool Fits(int64_t u, int64_t v, int64_t du, int64_t dv, int32_t count) {
    // Checked on coordinates moved back by 32768, though the row WideRunFor builds carries them
    // unmoved.
    return WideCoordinatesFit(u - 32768, v - 32768, du, dv, count);
}

bool RowFits(const TRowSpans& rows, const TRowSpan& row) {
    // A row has up to two parts, each with its own start and steps. With 10 pixels and a split at
    // 4, the 4 and the 6 are checked apart; a split past the count is cut to it, and an empty part
    // is skipped.
    const int32_t split = row.mSplit < row.mCount ? row.mSplit : row.mCount;
    return (split == 0 || Fits(row.mU, row.mV, rows.mDu, rows.mDv, split)) &&
           (split == row.mCount || Fits(row.mU2, row.mV2, rows.mDu2, rows.mDv2, row.mCount - split));
}

}  // namespace

// Makes a row of one part out of a span: INT32_MAX puts the split past the end, so the second
// start is filler. On false, `run` and `row` are left as they were.
bool WideRunFor(const TRasterState& st, const TSpan& span, TWideRun& run, TRowSpan& row) {
    if (!WideSpansAvailable() || !TextureFits(st.mSampler) || !Fits(span.mU, span.mV, span.mDu, span.mDv, span.mCount))
        return false;
    run = SharedRun(st, span.mDu, span.mDv, span.mDu, span.mDv, span.mC, span.mDc);
    row = {span.mDest, span.mU, span.mV, 0, 0, span.mCount, INT32_MAX};
    return true;
}

// False means that nothing was drawn and the caller must draw the rows another way; true means
// that all of them are done, some perhaps by the narrow loop.
template <TFastBlend kBlend, bool kAlphaFactor>
bool BilinearModulateRows(const TRasterState& st, const TRowSpans& rows) {
    if (!WideSpansAvailable() || !TextureFits(st.mSampler)) return false;
    static constexpr int32_t kFlat[4] = {};
    const TWideRun run = SharedRun(st, rows.mDu, rows.mDv, rows.mDu2, rows.mDv2, rows.mC, kFlat);
    // Rows that fit go in runs of consecutive rows; one that does not, span by span through the
    // narrow loop, after the rows before it, so that rows keep their order.
    int32_t waiting = 0;
    for (int32_t i = 0; i < rows.mCount; ++i) {
        if (RowFits(rows, rows.mRows[i])) {
            ++waiting;
            continue;
        }
        // With rows 0 to 2 waiting and row 3 not fitting, this draws 3 rows from row 0.
        if (waiting) BilinearModulateWide<kBlend, kAlphaFactor>(run, rows.mRows + i - waiting, waiting);
        waiting = 0;
        ForEachSpanOfRow(rows, rows.mRows[i],
                         [&](const TSpan& span) { BilinearModulateSpan<kBlend, kAlphaFactor>(st, span); });
    }
    if (waiting) BilinearModulateWide<kBlend, kAlphaFactor>(run, rows.mRows + rows.mCount - waiting, waiting);
    return true;
}

// The template's body is in this source file, so a combination used elsewhere must be instantiated
// here or it will not link.
template bool BilinearModulateRows<TFastBlend::kNone, false>(const TRasterState&, const TRowSpans&);
template bool BilinearModulateRows<TFastBlend::kNone, true>(const TRasterState&, const TRowSpans&);
template bool BilinearModulateRows<TFastBlend::kOver, false>(const TRasterState&, const TRowSpans&);
template bool BilinearModulateRows<TFastBlend::kOver, true>(const TRasterState&, const TRowSpans&);
template bool BilinearModulateRows<TFastBlend::kAdd, false>(const TRasterState&, const TRowSpans&);
template bool BilinearModulateRows<TFastBlend::kAdd, true>(const TRasterState&, const TRowSpans&);

}  // namespace os::display
