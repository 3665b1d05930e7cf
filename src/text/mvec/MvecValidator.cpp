/*
 * Runs from the cheap table check to the outlines and then the line metrics, stopping at the first
 * fault. Each glyph gets its own checker, which replays the outline commands while tracking the
 * fills, the current point and the contour's start. Faults travel as strings, empty meaning none,
 * and those of a glyph gain its code and record number on the way out.
 */
#include "text/mvec/MvecValidator.h"

#include <cstdint>
#include <cstdio>

#include "text/mvec/MvecFormat.h"
#include "text/mvec/MvecMetrics.h"
#include "text/mvec/MvecOutline.h"

namespace {

// The converter rounds box and points separately, so a point may sit this many 1/128 units
// outside the box it was measured for.
constexpr int kBoxTolerance = 2;

// In the record's 1/128 units, but as doubles, since curve extremes fall between whole values.
struct TPoint {
    double x = 0;
    double y = 0;
};

// Serves one glyph and one Check(): the fills and contour state carry over from command to command
// and are not reset at the start.
class TGlyphChecker {
public:
    explicit TGlyphChecker(const TMvecRecord& record) : mRecord(record) {}

    // Returns "" or the fault.
    std::string Check(TMvecOutline outline) {
        TMvecOutlineReader reader(outline);
        TMvecCommand c;
        while (reader.Next(&c)) {
            std::string fault = Apply(c);
            if (!fault.empty()) {
                return fault;
            }
        }
        // Next() returns false for damage as well as for the end command, so the cause has to be
        // asked for before the outline can pass.
        switch (reader.Stop()) {
            case TMvecStop::kUnknown: return "unknown outline command at byte " + std::to_string(reader.Offset());
            case TMvecStop::kTruncated: return "outline cut short at byte " + std::to_string(reader.Offset());
            default: break;
        }
        // The end command never reaches Apply(), so the last contour is checked here.
        return CloseContour();
    }

private:
    std::string Apply(const TMvecCommand& c) {
        switch (c.code) {
            // Fills do not carry over into a new path, and its first edge needs a move of its own
            // because CloseContour() clears mInContour.
            case kMvecNewPath: mLeftFill = mRightFill = 0; return CloseContour();
            case kMvecLeftFill: mLeftFill = c.fill; return "";
            case kMvecRightFill: mRightFill = c.fill; return "";
            case kMvecMoveTo: {
                // A move ends the contour before it, which must be checked before mStart is
                // overwritten.
                std::string fault = CloseContour();
                if (!fault.empty()) {
                    return fault;
                }
                mInContour = true;
                mStart = mCurrent = {static_cast<double>(c.x), static_cast<double>(c.y)};
                return InBox(mCurrent);
            }
            case kMvecLineTo:
            case kMvecQuadTo: {
                if (!mInContour) {
                    return "edge before any move";
                }
                // One side is enough: a left fill of 1 with a right fill of 0 passes.
                if (mLeftFill == 0 && mRightFill == 0) {
                    return "edge drawn without a fill";
                }
                TPoint to{static_cast<double>(c.x), static_cast<double>(c.y)};
                std::string fault = InBox(to);
                if (fault.empty() && c.code == kMvecQuadTo) {
                    // The control point itself may lie outside the box; only points the curve
                    // reaches count. mCurrent is still the curve's start here and was checked by
                    // the command that set it.
                    fault = CurveExtremesInBox(mCurrent, {static_cast<double>(c.cx), static_cast<double>(c.cy)}, to);
                }
                mCurrent = to;
                return fault;
            }
            default: return "";
        }
    }

    std::string CloseContour() {
        // Exact comparison works because both points come from 16-bit integers, which doubles hold
        // without rounding. A move with no edges after it counts as closed.
        if (mInContour && (mCurrent.x != mStart.x || mCurrent.y != mStart.y)) {
            return "contour not closed";
        }
        mInContour = false;
        return "";
    }

    std::string InBox(TPoint p) const {
        // With xMin = 0 and xMax = 100, x may run from -2 to 102, both included.
        if (p.x < mRecord.xMin - kBoxTolerance || p.x > mRecord.xMax + kBoxTolerance ||
            p.y < mRecord.yMin - kBoxTolerance || p.y > mRecord.yMax + kBoxTolerance) {
            char text[96];
            std::snprintf(text, sizeof text, "point (%g, %g) outside the glyph box", p.x, p.y);
            return text;
        }
        return "";
    }

    // A quadratic leaves the hull of its end points only where its derivative vanishes.
    std::string CurveExtremesInBox(TPoint p0, TPoint c, TPoint p2) const {
        // Solves for the t at which one coordinate turns round. For 0, 100, 0 it is (0 - 100) / (0
        // - 200 + 0) = 0.5, where the curve reaches 50, not the control point's 100.
        auto extreme = [](double a, double b, double d, double* t) {
            double denominator = a - 2 * b + d;
            // A coordinate that changes at a constant rate has no turning point, and dividing
            // would fail.
            if (denominator == 0) {
                return false;
            }
            *t = (a - b) / denominator;
            // Outside this range the turn lies beyond the drawn piece, and the end points are the
            // extremes.
            return *t > 0 && *t < 1;
        };
        auto at = [&](double t) {
            double u = 1 - t;
            return TPoint{u * u * p0.x + 2 * t * u * c.x + t * t * p2.x, u * u * p0.y + 2 * t * u * c.y + t * t * p2.y};
        };
        double t = 0;
        // The axes turn at different t, so each gets its own test.
        if (extreme(p0.x, c.x, p2.x, &t)) {
            std::string fault = InBox(at(t));
            if (!fault.empty()) {
                return fault;
            }
        }
        if (extreme(p0.y, c.y, p2.y, &t)) {
            return InBox(at(t));
        }
        return "";
    }

    TMvecRecord mRecord;
    std::uint8_t mLeftFill = 0;
    std::uint8_t mRightFill = 0;
    bool mInContour = false;
    TPoint mStart;
    TPoint mCurrent;
};

std::string GlyphFault(const TMvecRecord& record, std::size_t index, const std::string& fault) {
    char text[64];
    std::snprintf(text, sizeof text, "glyph U+%04X (record %zu): ", static_cast<unsigned>(record.code), index);
    return text + fault;
}

}  // namespace

std::string ValidateMvecFont(const void* data, std::size_t size) {
    const auto* image = static_cast<const std::uint8_t*>(data);
    // Must come first: the record reads and outline pointers below rely on the count and offsets
    // it has checked.
    if (const char* fault = MvecTableFault(image, size)) {
        return fault;
    }
    const std::size_t count = MvecGlyphCount(image);
    for (std::size_t i = 0; i < count; ++i) {
        const TMvecRecord record = MvecReadRecord(image, i);
        // Equal edges pass, so a glyph without ink, such as a space, may have a box of no size.
        if (record.xMin > record.xMax || record.yMin > record.yMax) {
            return GlyphFault(record, i, "empty box");
        }
        // The stream's limit is the end of the image, not the next glyph's outline.
        std::string fault = TGlyphChecker(record).Check({image + record.outlineOffset, image + size});
        if (!fault.empty()) {
            return GlyphFault(record, i, fault);
        }
    }
    return MvecMetricsFault(MvecLineMetrics(image), count);
}
