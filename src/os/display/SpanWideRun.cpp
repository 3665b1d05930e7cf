// Spans handed to the wide loop: the checks that it can take them, and its view of them.

#include "os/display/SpanBilinear.h"
#include "os/display/SpanBilinearWide.h"

#include <cstdint>

namespace os::display {

bool WideRunFor(const TRasterState& st, const TSpan& first, const TSpan* second, TWideRun& run) {
    if (!WideSpansAvailable()) return false;
    const TSampler& sampler = st.mSampler;
    const auto fits = [&](const TSpan& s) {
        return WideSpanFits(s.mU - 32768, s.mV - 32768, s.mDu, s.mDv, s.mCount, sampler.mWidth, sampler.mHeight,
                            sampler.mPitchWords);
    };
    if (!fits(first)) return false;
    run.mWords = sampler.mWords;
    run.mDest = reinterpret_cast<uint32_t*>(first.mDest);
    run.mU = first.mU - 32768, run.mV = first.mV - 32768, run.mDu = first.mDu, run.mDv = first.mDv;
    run.mPitch = sampler.mPitchWords, run.mLastX = sampler.mWidth - 1, run.mLastY = sampler.mHeight - 1;
    run.mCount = run.mSplit = first.mCount;
    for (int i = 0; i < 4; ++i) run.mC[i] = first.mC[i], run.mDc[i] = first.mDc[i];
    run.mMask = st.mStoreMask;
    run.mAlphaRef = st.mAlphaTest ? static_cast<int32_t>(st.mAlphaRef) : 0;
    run.mFactorAlpha = st.mTextureFactor & 0xFF000000u;
    if (!second) {
        run.mU2 = run.mV2 = run.mDu2 = run.mDv2 = 0;
        return true;
    }
    // Two spans share the colour, which must then be flat and the same.
    const TSpan& s = *second;
    if ((first.mDc[0] | first.mDc[1] | first.mDc[2] | first.mDc[3] | s.mDc[0] | s.mDc[1] | s.mDc[2] | s.mDc[3]) != 0)
        return false;
    for (int i = 0; i < 4; ++i)
        if (first.mC[i] != s.mC[i]) return false;
    if (!fits(s)) return false;
    run.mCount += s.mCount;
    run.mU2 = s.mU - 32768, run.mV2 = s.mV - 32768, run.mDu2 = s.mDu, run.mDv2 = s.mDv;
    return true;
}

template <bool kBlend, bool kAlphaFactor>
bool BilinearModulatePair(const TRasterState& st, const TSpan& left, const TSpan& right) {
    TWideRun run;
    if (!WideRunFor(st, left, &right, run)) return false;
    BilinearModulateWide<kBlend, kAlphaFactor>(run);
    return true;
}

template bool BilinearModulatePair<false, false>(const TRasterState&, const TSpan&, const TSpan&);
template bool BilinearModulatePair<false, true>(const TRasterState&, const TSpan&, const TSpan&);
template bool BilinearModulatePair<true, false>(const TRasterState&, const TSpan&, const TSpan&);
template bool BilinearModulatePair<true, true>(const TRasterState&, const TSpan&, const TSpan&);

}  // namespace os::display
