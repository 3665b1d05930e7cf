/*
 * Each requested character is looked up in the font, its outline walked by FreeType into a writer
 * that collects command bytes, a flattened copy and a bounding box, and the finished glyphs are
 * then laid out as one image. Coordinates are scaled, flipped and rounded as they enter the
 * writer, so later steps work in whole stored values. The flattened copy serves only to decide
 * which contours share a path. That decision needs the complete glyph, so contours are buffered
 * separately and joined at the end of the walk. The first failing glyph ends the conversion with
 * an error.
 */
#include "MvecConvert.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "CubicSplit.h"
#include "PathGrouping.h"
#include "text/mvec/MvecFormat.h"

namespace {

// Cubics are followed to within half a stored value.
constexpr double kCubicTolerance = 0.5;
// The rasteriser keeps fill state for two paths per glyph.
constexpr int kMostPaths = 2;
// Overlaps are looked for on scanlines a quarter of a font unit apart (in stored values), and
// curves are flattened into this many lines for it.
constexpr double kOverlapStep = kMvecValuesPerUnit / 4.0;
constexpr int kCurvePieces = 8;

class TFreeType {
public:
    // The face goes first: closing the library also destroys the faces opened from it, which would
    // leave mFace dangling.
    ~TFreeType() {
        if (mFace) {
            FT_Done_Face(mFace);
        }
        if (mLibrary) {
            FT_Done_FreeType(mLibrary);
        }
    }
    bool Open(const std::string& path, std::string* error) {
        if (FT_Init_FreeType(&mLibrary) != 0) {
            // A null handle tells the destructor that there is nothing to release.
            mLibrary = nullptr;
            *error = "FreeType did not start";
            return false;
        }
        if (FT_New_Face(mLibrary, path.c_str(), 0, &mFace) != 0) {
            mFace = nullptr;
            *error = "cannot read the font " + path;
            return false;
        }
        // units_per_EM later divides the scale, so zero is refused here along with bitmap-only
        // fonts.
        if (!FT_IS_SCALABLE(mFace) || mFace->units_per_EM == 0) {
            *error = "not a scalable font: " + path;
            return false;
        }
        return true;
    }
    FT_Face Face() const { return mFace; }

private:
    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
};

// Writes one glyph's command stream from FreeType's outline walk, in stored values (font
// units × 128, y down), and measures the exact box of what it wrote.
class TOutlineWriter {
public:
    explicit TOutlineWriter(double scale) : mScale(scale) {}

    // FreeType reports no end of a contour, so the next move closes the previous one. Bytes and
    // polygon get their new entries together, which keeps their indices matching for the grouping
    // in Finish.
    void MoveTo(const FT_Vector* to) {
        Close();
        mStart = mCurrent = Point(to);
        mInContour = true;
        mContours.emplace_back();
        mPolygons.push_back({mStart});
        Command(kMvecMoveTo, {mStart});
    }
    void LineTo(TCurvePoint to) {
        if (!mInContour) {
            return;
        }
        // The comparison is made on rounded values, so a line that shrinks to nothing on the
        // stored grid writes no command. This also lets Close call LineTo unconditionally: a
        // contour already back at its start gains no extra line.
        to = Rounded(to);
        if (to.x == mCurrent.x && to.y == mCurrent.y) {
            return;
        }
        Command(kMvecLineTo, {to});
        mPolygons.back().push_back(to);
        mCurrent = to;
    }
    void LineTo(const FT_Vector* to) { LineTo(Point(to)); }
    void QuadTo(TCurvePoint control, TCurvePoint to) {
        if (!mInContour) {
            return;
        }
        control = Rounded(control);
        to = Rounded(to);
        // Equal end points alone are not enough to drop a curve; the control point must coincide
        // with them too.
        if (to.x == mCurrent.x && to.y == mCurrent.y && control.x == mCurrent.x && control.y == mCurrent.y) {
            return;
        }
        // Both this and the flattening below need the curve's start, so mCurrent may only move on
        // after them.
        MeasureCurve(mCurrent, control, to);
        Command(kMvecQuadTo, {control, to});
        for (int i = 1; i <= kCurvePieces; ++i) {
            const double t = static_cast<double>(i) / kCurvePieces, u = 1 - t;
            mPolygons.back().push_back({u * u * mCurrent.x + 2 * t * u * control.x + t * t * to.x,
                                        u * u * mCurrent.y + 2 * t * u * control.y + t * t * to.y});
        }
        mCurrent = to;
    }
    void QuadTo(const FT_Vector* control, const FT_Vector* to) { QuadTo(Point(control), Point(to)); }
    void CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to) {
        if (!mInContour) {
            return;
        }
        // The cubic is split from the starting value of mCurrent, while QuadTo advances it piece
        // by piece. Each quadratic therefore starts at the rounded end of the one before, and
        // rounding opens no gaps.
        for (const TQuadPiece& q : SplitCubic(mCurrent, Point(c1), Point(c2), Point(to), kCubicTolerance)) {
            QuadTo(q.control, q.to);
        }
    }

    // Puts the contours into paths and ends the stream; false when a value did not fit in 16
    // bits. *exact is false when overlapping parts could not be kept apart in the paths.
    bool Finish(bool* exact) {
        // No further move follows the last contour, so it is closed here, before the grouping sees
        // the polygons. The stream is appended to mBytes, so Finish may run only once per writer.
        Close();
        const TPathGrouping grouping = GroupContoursIntoPaths(mPolygons, kOverlapStep, kMostPaths);
        *exact = grouping.exact;
        for (std::size_t p = 0; p < grouping.paths.size(); ++p) {
            if (p > 0) {
                mBytes.push_back(kMvecNewPath);
            }
            // Every path states its own left fill. A glyph without contours still gets one empty
            // path, so a space is stored as three bytes: the fill command, its 1 and the end mark.
            mBytes.insert(mBytes.end(), {kMvecLeftFill, 1});
            for (int c : grouping.paths[p]) {
                const std::vector<std::uint8_t>& contour = mContours[static_cast<std::size_t>(c)];
                mBytes.insert(mBytes.end(), contour.begin(), contour.end());
            }
        }
        mBytes.push_back(kMvecEnd);
        return !mOutOfRange;
    }
    const std::vector<std::uint8_t>& Bytes() const { return mBytes; }
    bool IsEmpty() const { return !mMeasured; }
    double XMin() const { return mXMin; }
    double XMax() const { return mXMax; }
    double YMin() const { return mYMin; }
    double YMax() const { return mYMax; }

private:
    // The rasteriser draws exactly the edges it is given, so a contour that does not come back
    // to its start would leave the fill open to the end of the row.
    void Close() {
        if (mInContour) {
            LineTo(mStart);
        }
        mInContour = false;
    }

    // FreeType's y axis points up and the stored one down, hence the minus sign.
    TCurvePoint Point(const FT_Vector* v) const {
        return Rounded({static_cast<double>(v->x) * mScale, -static_cast<double>(v->y) * mScale});
    }
    static TCurvePoint Rounded(TCurvePoint p) { return {std::round(p.x), std::round(p.y)}; }

    void Command(TMvecCommandCode code, std::initializer_list<TCurvePoint> points) {
        mContours.back().push_back(code);
        for (TCurvePoint p : points) {
            Value(p.x);
            Value(p.y);
        }
        // Only the last point lies on the outline. The control point of a quadratic may lie well
        // outside the curve and would inflate the box; MeasureCurve accounts for the bulge
        // instead.
        Measure(points.end()[-1]);
    }
    // A value that does not fit is replaced by 0 so that the walk can go on, and the sticky flag
    // makes Finish report it. The low byte comes first: -2 is 0xFFFE and is written as FE FF.
    void Value(double v) {
        if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max()) {
            mOutOfRange = true;
            v = 0;
        }
        const auto bits = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
        mContours.back().push_back(static_cast<std::uint8_t>(bits & 0xFF));
        mContours.back().push_back(static_cast<std::uint8_t>(bits >> 8));
    }
    void Measure(TCurvePoint p) {
        // The first point sets the box outright; starting from the zero defaults would pull the
        // origin into every box.
        if (!mMeasured) {
            mXMin = mXMax = p.x;
            mYMin = mYMax = p.y;
            mMeasured = true;
        }
        mXMin = std::min(mXMin, p.x);
        mXMax = std::max(mXMax, p.x);
        mYMin = std::min(mYMin, p.y);
        mYMax = std::max(mYMax, p.y);
    }
    // A curve bulges past its end points only where its derivative is zero.
    void MeasureCurve(TCurvePoint p0, TCurvePoint c, TCurvePoint p2) {
        // Solves for the parameter where one coordinate turns. For 0, 10, 0 the denominator is -20
        // and t is 0.5, giving the extreme 5. Without a turn inside the curve it returns the start
        // value, which has been measured already.
        auto extreme = [](double a, double b, double d) {
            double denominator = a - 2 * b + d;
            double t = denominator == 0 ? -1 : (a - b) / denominator;
            return t > 0 && t < 1 ? (1 - t) * (1 - t) * a + 2 * t * (1 - t) * b + t * t * d : a;
        };
        // Each axis has its own turning point, so each is paired with the start's other
        // coordinate, which is already in the box and cannot widen it.
        Measure({extreme(p0.x, c.x, p2.x), p0.y});
        Measure({p0.x, extreme(p0.y, c.y, p2.y)});
    }

    double mScale;
    std::vector<std::vector<std::uint8_t>> mContours;  // each from its move on
    std::vector<TPolygon> mPolygons;                   // the same contours, flattened
    std::vector<std::uint8_t> mBytes;
    bool mInContour = false;
    TCurvePoint mStart;
    TCurvePoint mCurrent;
    bool mMeasured = false;
    bool mOutOfRange = false;
    double mXMin = 0, mXMax = 0, mYMin = 0, mYMax = 0;
};

TOutlineWriter* Writer(void* user) { return static_cast<TOutlineWriter*>(user); }

// Returning 0 keeps FreeType's walk going; errors are held in the writer instead. The two closing
// zeros are the shift and delta, so coordinates arrive unchanged.
const FT_Outline_Funcs kOutlineWalk = {
    [](const FT_Vector* to, void* user) {
        Writer(user)->MoveTo(to);
        return 0;
    },
    [](const FT_Vector* to, void* user) {
        Writer(user)->LineTo(to);
        return 0;
    },
    [](const FT_Vector* control, const FT_Vector* to, void* user) {
        Writer(user)->QuadTo(control, to);
        return 0;
    },
    [](const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        Writer(user)->CubicTo(c1, c2, to);
        return 0;
    },
    0,
    0,
};

// The zero defaults for the box stay in place for glyphs that draw nothing, such as a space, which
// still carry an advance.
struct TConvertedGlyph {
    std::uint32_t code = 0;
    std::int16_t xMin = 0, xMax = 0, yMin = 0, yMax = 0, advance = 0;
    std::vector<std::uint8_t> outline;
};

void PutU16(std::vector<std::uint8_t>* out, std::uint16_t v) {
    out->push_back(static_cast<std::uint8_t>(v & 0xFF));
    out->push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutU32(std::vector<std::uint8_t>* out, std::uint32_t v) {
    PutU16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    PutU16(out, static_cast<std::uint16_t>(v >> 16));
}

std::string GlyphError(std::uint32_t code, const char* what) {
    char text[96];
    std::snprintf(text, sizeof text, "glyph U+%04X: %s", static_cast<unsigned>(code), what);
    return text;
}

// Must be asked before narrowing, because converting an out-of-range double to an integer is
// undefined.
bool FitsInt16(double v) {
    return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
}

bool ConvertGlyph(FT_Face face, std::uint32_t code, FT_UInt index, double scale, TConvertedGlyph* glyph, bool* exact,
                  std::string* error) {
    // Without scaling, FreeType delivers the outline and metrics in the font's own design units,
    // which `scale` then takes to stored values.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
        *error = GlyphError(code, "has no outline");
        return false;
    }
    TOutlineWriter writer(scale);
    if (FT_Outline_Decompose(&face->glyph->outline, &kOutlineWalk, &writer) != 0) {
        *error = GlyphError(code, "outline cannot be walked");
        return false;
    }
    const double advance = std::round(static_cast<double>(face->glyph->metrics.horiAdvance) * scale);
    // Finish stands first in the condition so that it always runs: it adds the closing lines and
    // builds the bytes that are read below.
    if (!writer.Finish(exact) || !FitsInt16(advance)) {
        *error = GlyphError(code, "reaches beyond the 16-bit range");
        return false;
    }
    glyph->code = code;
    glyph->advance = static_cast<std::int16_t>(advance);
    // Curve extremes can be fractional, so the box is rounded outwards. The casts fit, since a
    // curve stays within the hull of its points and Finish has found all of those in range.
    if (!writer.IsEmpty()) {
        glyph->xMin = static_cast<std::int16_t>(std::floor(writer.XMin()));
        glyph->xMax = static_cast<std::int16_t>(std::ceil(writer.XMax()));
        glyph->yMin = static_cast<std::int16_t>(std::floor(writer.YMin()));
        glyph->yMax = static_cast<std::int16_t>(std::ceil(writer.YMax()));
    }
    glyph->outline = writer.Bytes();
    return true;
}

// Layout is header, then all records, then all outlines in the same order. A record is 18 bytes as
// written here (code 4, five 16-bit values 10, offset 4), and kMvecRecordSize has to agree or
// every offset is wrong.
std::vector<std::uint8_t> BuildImage(const std::vector<TConvertedGlyph>& glyphs) {
    std::vector<std::uint8_t> image = {'M', 'V', 'C', '4'};
    PutU16(&image, static_cast<std::uint16_t>(glyphs.size()));
    image.resize(kMvecHeaderSize, 0);
    // Offsets count from the start of the image. If the first outline is 3 bytes long, the second
    // record's offset is 3 higher than the first's.
    std::uint32_t offset = static_cast<std::uint32_t>(kMvecHeaderSize + glyphs.size() * kMvecRecordSize);
    for (const TConvertedGlyph& g : glyphs) {
        PutU32(&image, g.code);
        for (std::int16_t v : {g.xMin, g.xMax, g.yMin, g.yMax, g.advance}) {
            PutU16(&image, static_cast<std::uint16_t>(v));
        }
        PutU32(&image, offset);
        offset += static_cast<std::uint32_t>(g.outline.size());
    }
    for (const TConvertedGlyph& g : glyphs) {
        image.insert(image.end(), g.outline.begin(), g.outline.end());
    }
    return image;
}

}  // namespace

// The image is assigned only after every glyph has succeeded; on failure it stays empty, though
// the missing and inexact lists may already hold entries.
bool ConvertFontToMvec(const std::string& path, const std::vector<std::uint32_t>& codes, TMvecConversion* result,
                       std::string* error) {
    *result = {};
    TFreeType freetype;
    if (!freetype.Open(path, error)) {
        return false;
    }
    FT_Face face = freetype.Face();
    // For 2048 units per em and 128 values per unit this is 32 × 128 / 2048 = 2, so an advance of
    // 1024 is stored as 2048, or 16 units.
    const double scale = static_cast<double>(kMvecUnitsPerEm) * kMvecValuesPerUnit / face->units_per_EM;
    std::vector<TConvertedGlyph> glyphs;
    for (std::uint32_t code : codes) {
        const FT_UInt index = FT_Get_Char_Index(face, code);
        // Index 0 is FreeType's answer for a character the font does not map. Such codes are
        // skipped without an error and take no part in the order check below.
        if (index == 0) {
            result->missing.push_back(code);
            continue;
        }
        // Equal codes are refused as well, so the records end up strictly ascending.
        if (!glyphs.empty() && glyphs.back().code >= code) {
            *error = GlyphError(code, "requested out of order");
            return false;
        }
        // The header holds the count in 16 bits, so the 65536th glyph is refused before it is
        // converted.
        if (glyphs.size() == std::numeric_limits<std::uint16_t>::max()) {
            *error = "more glyphs than the format can count";
            return false;
        }
        TConvertedGlyph glyph;
        bool exact = true;
        if (!ConvertGlyph(face, code, index, scale, &glyph, &exact, error)) {
            return false;
        }
        if (!exact) {
            result->inexact.push_back(code);
        }
        glyphs.push_back(std::move(glyph));
    }
    result->image = BuildImage(glyphs);
    return true;
}
