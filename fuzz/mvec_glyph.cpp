// Any bytes as one glyph's outline, rasterised at a scale, stroke and slant taken from the
// first bytes, twice (the second draw replays the run cache): the rasteriser must stop inside
// the bytes and write only inside its picture.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/MiniVecMemoryTarget.h"
#include "text/TQmMiniVecDraw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    // A copy, so the outline's address (the cache key) is the fuzzer's own each run.
    const std::vector<std::uint8_t> outline(data + 4, data + size);
    TMiniVecMemoryLines lines(96, 96);
    TQmMiniVecDraw draw(&lines);
    draw.SetColor(1, TVec4(1, 1, 1, 1), 1);
    draw.mScaleX = 0.25f + data[0] / 16.0f;
    draw.mScaleY = 0.25f + data[1] / 16.0f;
    draw.mThickness = {static_cast<float>(data[2] & 7), static_cast<float>((data[2] >> 3) & 3)};
    draw.mItalic = data[3] & 1;
    draw.mSin = (data[3] & 2) ? 0.5f : 0;
    draw.mCos = (data[3] & 2) ? 0.866f : 1;
    auto target = std::make_shared<TMiniVecMemoryTarget>(96, 96);
    draw.Begin(48.25f, 60.5f, (data[3] & 4) ? target : nullptr);
    const TMvecOutline glyph{outline.data(), outline.data() + outline.size()};
    draw.DrawGlyph(glyph, 0, 0);
    draw.DrawGlyph(glyph, 40, 0);
    draw.Flush();
    return 0;
}
