#pragma once
// The glyph rasteriser's scan conversion in its plainest form, kept to check the tuned loops of
// TQmMiniVecDraw against: the outline becomes edges, every sub-scanline row keeps a list of the
// edges crossing it sorted by x, and the row is walked crossing by crossing. It gives the runs
// one glyph records in the run cache, and knows nothing of colours, batches or outputs.

#include <array>
#include <vector>

#include "text/MiniVecRunCache.h"
#include "text/mvec/MvecOutline.h"

struct TReferenceGlyphSettings {
    float scaleX = 1;
    float scaleY = 1;
    float cos = 1;
    float sin = 0;
    std::array<float, 2> thickness{};
    bool italic = false;
};

// The runs of `outline` (without the end record) at quarter-pixel phases xPhase and yPhase
// (0..3), in the order the rasteriser emits them.
std::vector<TMiniVecRun> ReferenceGlyphRuns(TMvecOutline outline, const TReferenceGlyphSettings& settings, int xPhase,
                                            int yPhase);
