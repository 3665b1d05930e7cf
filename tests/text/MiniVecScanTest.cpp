// The rasteriser's scan conversion is tuned for speed; whatever it draws must be what the plain
// sweep of ReferenceGlyphRaster draws, run for run, for every glyph, size, phase and style.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "MvecImageBuilder.h"
#include "ReferenceGlyphRaster.h"
#include "text/BuiltinFont.h"
#include "text/TMiniVecFont.h"
#include "text/TQmMiniVecDraw.h"

namespace {

struct TStyle {
    const char* name;
    float scaleX, scaleY;
    float degrees;
    float thickness0, thickness1;
    bool italic;
    int every;  // glyphs taken: every n-th, where a style is slow to check
};

std::string Describe(const TReferenceGlyphSettings& s, int xPhase, int yPhase) {
    std::ostringstream text;
    text << "scale " << s.scaleX << " x " << s.scaleY << ", rotation " << s.cos << "/" << s.sin << ", strokes "
         << s.thickness[0] << "/" << s.thickness[1] << (s.italic ? ", italic" : "") << ", phase " << xPhase << ","
         << yPhase;
    return text.str();
}

std::string Describe(const std::vector<TMiniVecRun>& runs) {
    std::ostringstream text;
    for (const TMiniVecRun& r : runs) {
        text << "[" << r.startX << "," << r.endX << ") y " << r.y << " level " << int(r.level) << " layer "
             << int(r.layer) << "\n";
    }
    return text.str();
}

bool SameRuns(const std::vector<TMiniVecRun>& a, const std::vector<TMiniVecRun>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].startX != b[i].startX || a[i].endX != b[i].endX || a[i].y != b[i].y || a[i].level != b[i].level ||
            a[i].layer != b[i].layer) {
            return false;
        }
    }
    return true;
}

// One rasteriser for every glyph of a test, so that nothing one glyph leaves behind may change
// the next; the runs are read back from its cache.
class TScanChecker {
public:
    TScanChecker() : mDraw(nullptr) {}

    // False (with a failure naming the case) when the runs differ.
    void Draw(TMvecOutline outline, const TReferenceGlyphSettings& s, int xPhase, int yPhase) {
        mDraw.mScaleX = s.scaleX;
        mDraw.mScaleY = s.scaleY;
        mDraw.mCos = s.cos;
        mDraw.mSin = s.sin;
        mDraw.mThickness = s.thickness;
        mDraw.mItalic = s.italic;
        mDraw.Begin(0, 0, nullptr);
        mDraw.DrawGlyph(outline, xPhase, yPhase);
        mDraw.Flush();
    }

    bool Check(TMvecOutline outline, const TReferenceGlyphSettings& s, int xPhase, int yPhase, const char* what) {
        Draw(outline, s, xPhase, yPhase);

        TMiniVecGlyphKey key;
        key.outline = outline.begin;
        key.xPhase = xPhase;
        key.yPhase = yPhase;
        key.scaleX = s.scaleX;
        key.scaleY = s.scaleY;
        key.thickness0 = s.thickness[0];
        key.thickness1 = s.thickness[1];
        key.italic = s.italic;
        key.cos = s.cos;
        key.sin = s.sin;
        TMiniVecRunCache::TPosition at;
        std::vector<TMiniVecRun> drawn;
        if (mDraw.GetRunCache().Find(key, &at)) {
            while (const TMiniVecRun* run = mDraw.GetRunCache().Next(&at)) drawn.push_back(*run);
        }
        const std::vector<TMiniVecRun> expected = ReferenceGlyphRuns(outline, s, xPhase, yPhase);
        if (SameRuns(drawn, expected)) return true;
        ADD_FAILURE() << what << ", " << Describe(s, xPhase, yPhase) << "\ndrawn:\n"
                      << Describe(drawn) << "expected:\n"
                      << Describe(expected);
        return false;
    }

    const TQmMiniVecDraw& Rasteriser() const { return mDraw; }

private:
    TQmMiniVecDraw mDraw;
};

TReferenceGlyphSettings SettingsOf(const TStyle& style) {
    TReferenceGlyphSettings s;
    s.scaleX = style.scaleX;
    s.scaleY = style.scaleY;
    const float radians = style.degrees * 3.14159265f / 180;
    s.cos = style.degrees != 0 ? std::cos(radians) : 1;
    s.sin = style.degrees != 0 ? std::sin(radians) : 0;
    s.thickness = {style.thickness0, style.thickness1};
    s.italic = style.italic;
    return s;
}

TEST(MiniVecScan, EveryGlyphOfTheBuiltInFontScansAsThePlainSweep) {
    TMiniVecFont font;
    const auto image = GetBuiltinFontImage();
    ASSERT_TRUE(font.Load(image.data(), image.size()));
    // The sizes and styles the layout draws (16 and 22 pixel text is about 1.4 and 1.9 quarter
    // pixels per unit), and the far ends of what the rasteriser takes.
    const TStyle styles[] = {
        {"tiny", 0.3f, 0.3f, 0, 0, 0, false, 1},
        {"16 px", 1.384f, 1.384f, 0, 0, 0, false, 1},
        {"22 px", 1.903f, 1.903f, 0, 0, 0, false, 1},
        {"22 px, shrunk vertically", 1.903f, 1.61f, 0, 0, 0, false, 3},
        {"large", 9.7f, 9.7f, 0, 0, 0, false, 7},
        {"italic", 1.384f, 1.384f, 0, 0, 0, true, 2},
        {"bold", 1.384f, 1.384f, 0, 0.2f, 0, false, 2},
        {"outlined", 1.384f, 1.384f, 0, 2, 0, false, 4},
        {"outlined and bold", 1.903f, 1.903f, 0, 2.3f, 0.3f, true, 5},
        {"rotated", 2.5f, 2.5f, 30, 0, 0, false, 3},
        {"upright", 1.384f, 1.384f, 90, 0, 0, true, 3},
        {"upside down, outlined", 3, 3, 200, 1.5f, 0, false, 7},
        {"mirrored", -2, 2, 0, 0, 0, false, 4},
        {"an underline bar", 40, 1, 0, 0, 0, false, 4},
    };
    TScanChecker checker;
    for (const TStyle& style : styles) {
        const TReferenceGlyphSettings s = SettingsOf(style);
        const int index = static_cast<int>(&style - styles);
        // Each style starts at another glyph, so every glyph is taken by some of them.
        for (int i = index % style.every; i < font.GetGlyphCount(); i += style.every) {
            // Each glyph at another of the sixteen phases, then at another vertical phase (drawn
            // from the spans the first one left).
            const int phase = (i + index) & 15;
            for (const int yPhase : {phase >> 2, (phase >> 2) + 1 + i % 3}) {
                ASSERT_TRUE(checker.Check(font.GetGlyphOutline(i), s, phase & 3, yPhase & 3, style.name))
                    << "glyph " << font.GetGlyphCode(i);
            }
        }
    }
}

// Outlines no converter writes: many paths, fills of every kind, colours, open contours,
// coordinates at the ends of their range, more edges than the first edge array holds, runs
// reaching the coverage row's ends, and strokes reaching past the row table.
TEST(MiniVecScan, RandomOutlinesScanAsThePlainSweep) {
    std::mt19937 random(20240617);
    const auto below = [&](unsigned n) { return static_cast<int>(random() % n); };
    const float scales[] = {0.05f, 0.7f, 1.384f, 3, 17.5f, 128};
    TScanChecker checker;
    // Every outline lives as long as the rasteriser: the cache knows a glyph by its address.
    std::vector<std::unique_ptr<std::vector<std::uint8_t>>> outlines;
    for (int round = 0; round < 160; ++round) {
        TReferenceGlyphSettings s;
        s.scaleX = scales[below(6)] * (below(8) == 0 ? -1.0f : 1.0f);
        s.scaleY = scales[below(6)];
        const bool wide = below(4) == 0;
        if (!wide && below(3) == 0) {
            const float radians = static_cast<float>(below(360)) * 3.14159265f / 180;
            s.cos = std::cos(radians);
            s.sin = std::sin(radians);
        }
        // Long outlines keep to a few dozen sub-scanlines, short ones to a few hundred, so the
        // sweep stays quick; wide ones run far past the coverage row's ends.
        const bool many = below(4) == 0;
        const int commands = many ? 150 + below(300) : 4 + below(40);
        if (below(3) == 0) {
            s.thickness = {0.1f * static_cast<float>(1 + below(60)), below(2) ? 0.5f : 0};
            // A stroke's offsets across the segment are scaled by the other axis: strokes come
            // with nearly even scales, as the layout draws them.
            s.scaleX = std::copysign(s.scaleY * (below(2) ? 1 : 0.8f), s.scaleX);
        }
        if (!many && s.scaleY < 1 && below(4) == 0) s.thickness[0] = static_cast<float>(20 + below(180));
        s.italic = below(4) == 0;
        const int yReach = std::min(32767, static_cast<int>((many ? 40 : 400) * 64 / s.scaleY));
        const int xReach = wide ? 32767 : std::min(6000, yReach);
        const auto value = [&](std::vector<std::uint8_t>& bytes, int reach) {
            const auto v = static_cast<std::uint16_t>(below(2 * static_cast<unsigned>(reach) + 1) - reach);
            bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        };
        const auto point = [&](std::vector<std::uint8_t>& bytes) {
            value(bytes, xReach);
            value(bytes, yReach);
        };
        std::vector<std::uint8_t> bytes{kMvecLeftFill, 1};
        for (int c = 0; c < commands; ++c) {
            const int pick = below(20);
            if (pick == 0) {
                bytes.push_back(kMvecNewPath);
            } else if (pick == 1 || pick == 2) {
                bytes.push_back(pick == 1 ? kMvecLeftFill : kMvecRightFill);
                bytes.push_back(static_cast<std::uint8_t>(below(4)));
            } else if (pick == 3) {
                bytes.insert(bytes.end(), {kMvecDefineColor, 10, 20, 30});
            } else if (pick == 4) {
                bytes.push_back(kMvecMoveTo);
                point(bytes);
            } else if (pick < 12) {
                bytes.push_back(kMvecLineTo);
                point(bytes);
            } else {
                bytes.push_back(kMvecQuadTo);
                point(bytes);
                point(bytes);
            }
        }
        bytes.push_back(kMvecEnd);

        outlines.push_back(std::make_unique<std::vector<std::uint8_t>>(bytes));
        const TMvecOutline glyph{outlines.back()->data(), outlines.back()->data() + outlines.back()->size()};
        const int xPhase = below(4), yPhase = below(4);
        for (const int y : {yPhase, yPhase + 1 + below(3)}) {
            ASSERT_TRUE(checker.Check(glyph, s, xPhase, y & 3, "random outline")) << "round " << round;
        }
    }
}

// Tall bars of one span per sub-scanline, until the spans kept would pass their budget: the
// cache stops growing, and the glyphs past it still draw right at every vertical phase,
// scan-converted each time.
TEST(MiniVecScan, GlyphsPastTheSpanBudgetStillDrawAtEveryPhase) {
    TScanChecker checker;
    TReferenceGlyphSettings s;
    s.scaleX = s.scaleY = 128;
    std::vector<std::vector<std::uint8_t>> bars;
    for (int i = 0; i < 10; ++i) bars.push_back(TOutlineBytes().Box(0, -250, 1 + i, 0).End().Bytes());
    const auto glyph = [](const std::vector<std::uint8_t>& bar) {
        return TMvecOutline{bar.data(), bar.data() + bar.size()};
    };
    for (std::size_t i = 0; i + 1 < bars.size(); ++i) checker.Draw(glyph(bars[i]), s, 0, 1);
    const std::size_t kept = checker.Rasteriser().GetSpanCache().GetSpanCount();
    EXPECT_LE(kept, TMiniVecSpanCache::kMostSpans);
    EXPECT_GT(kept, TMiniVecSpanCache::kMostSpans / 2);
    for (const int yPhase : {1, 2})
        EXPECT_TRUE(checker.Check(glyph(bars.back()), s, 0, yPhase, "a bar past the budget"));
    EXPECT_EQ(checker.Rasteriser().GetSpanCache().GetSpanCount(), kept);
}

// Runs cut at the coverage row's left end keep the quarter their first sample has: there, a
// run split at a crossing is not the run left whole, so edges meeting at one crossing must be
// walked in the order they stood in before. At 64 quarter pixels per unit (1/128 units are half
// quarters), a box of the first path from x -8003 to -8000 quarter pixels, and beside it a
// second path whose left edge meets the box's right edge.
TEST(MiniVecScan, EdgesMeetingPastTheRowsEndAreWalkedInTheOrderTheyStood) {
    constexpr double kQuarter = 1.0 / 64;  // font units
    const double boxLeft = -8003 * kQuarter, boxRight = -8000 * kQuarter, right = 4 * kQuarter;
    const double top = 1.5 * kQuarter, bottom = 12.5 * kQuarter;
    struct TCase {
        const char* what;
        std::vector<std::uint8_t> secondPath;
    };
    const TCase cases[] = {
        // Slanting one quarter across per row, it stood left of the box's edge in the row it
        // started in and meets it exactly on the next row's sample line.
        {"an edge that stood to the left", TOutlineBytes()
                                               .Fill(1)
                                               .Move(-8000.5 * kQuarter, top)
                                               .Line(-7989.5 * kQuarter, bottom)
                                               .Line(right, bottom)
                                               .Line(right, top)
                                               .Line(-8000.5 * kQuarter, top)
                                               .Bytes()},
        // Upright from the same row as the box's edge: the edge added last went first.
        {"edges starting together", TOutlineBytes().Box(boxRight, 0, right, 12 * kQuarter).Bytes()},
    };
    TReferenceGlyphSettings s;
    s.scaleX = s.scaleY = 64;
    // Both outlines live as long as the rasteriser: the cache knows a glyph by its address.
    std::vector<std::vector<std::uint8_t>> glyphs;
    for (const TCase& c : cases) {
        glyphs.push_back(TOutlineBytes().Box(boxLeft, 0, boxRight, 12 * kQuarter).NewPath().Bytes());
        glyphs.back().insert(glyphs.back().end(), c.secondPath.begin(), c.secondPath.end());
        glyphs.back().push_back(kMvecEnd);
    }
    TScanChecker checker;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const TMvecOutline glyph{glyphs[i].data(), glyphs[i].data() + glyphs[i].size()};
        EXPECT_TRUE(checker.Check(glyph, s, 0, 0, cases[i].what));
    }
}

}  // namespace
