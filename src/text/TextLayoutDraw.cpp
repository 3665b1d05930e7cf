// Drawing a laid-out text through the glyph rasteriser.

#include <cmath>

#include "text/TMiniVecFont.h"
#include "text/TQmMiniVecDraw.h"
#include "text/TTextLayout.h"
#include "text/TextEnvironment.h"
#include "text/Utf8.h"

namespace {

// The bold stroke's share of the font size.
constexpr float kBoldStroke = 0.0125f;

// NaN, infinities and huge values give 0, as the cast to int would be undefined for them.
int TruncateOffset(float v) {
    if (!(std::fabs(v) < 1.0e9f)) return 0;
    return static_cast<int>(v);
}

int RoundOffset(float v) {
    if (!(std::fabs(v) < 1.0e9f)) return 0;
    return static_cast<int>(std::lround(v));
}

}  // namespace

void TTextLayout::Draw(const TRect& rect, float scale, int spacing, float alpha,
                       std::shared_ptr<TMiniVecTarget> target) {
    if (!(scale >= 0) || !std::isfinite(scale)) return;
    TTextEnvironment* environment = GetTextEnvironment();
    TQmMiniVecDraw* draw = environment ? environment->GetMiniVecDraw() : nullptr;
    if (!draw) return;
    float k = environment->GetWindowScale();
    if (!(k > 0) || !std::isfinite(k)) k = 1;
    TVec2 origin(static_cast<float>(rect.left), static_cast<float>(rect.top));
    if (!target) origin += environment->GetViewportOrigin();
    if (k != 1) origin = TVec2(std::round(origin.x * k), std::round(origin.y * k));

    const int first = FirstShownIndex();
    const float fraction =
        mFirstShownLine > static_cast<float>(first) ? mFirstShownLine - static_cast<float>(first) : 0;
    origin.y -= scale * fraction * static_cast<float>(mDefaultSize) * k;
    draw->mCos = mCos;
    draw->mSin = mSin;
    const float height = static_cast<float>(rect.bottom - rect.top);
    float y = scale * mVerticalOffset + static_cast<float>(mAnchorY);
    for (std::size_t i = static_cast<std::size_t>(first); i < mLines.size(); ++i) {
        const TTextLine& line = *mLines[i];
        // Tested is the point one default size below the line's top: with size 20, scale 1 and a
        // rectangle 100 high, tops from -20 to 80 are drawn.
        const float reach = y + scale * static_cast<float>(mDefaultSize);
        if (reach >= 0 && reach <= height) DrawLine(line, y, scale, k, origin, alpha, target);
        y += static_cast<float>(line.height + spacing);
    }
    draw->Flush();
}

// Draws one line's runs, walking the pen as Build did. It uses the environment and rasteriser
// without a null check, so it may be called only after Draw's own checks.
void TTextLayout::DrawLine(const TTextLine& line, float y, float scale, float k, TVec2 origin, float alpha,
                           const std::shared_ptr<TMiniVecTarget>& target) {
    TQmMiniVecDraw* draw = GetTextEnvironment()->GetMiniVecDraw();
    const char* text = mText.CStr();
    const int length = mText.Length();
    // The line's start and baseline, turned about the rotation origin.
    float startX = scale * line.xOffset + static_cast<float>(line.anchorX);
    float baseY = y + scale * static_cast<float>(line.baseline) / 4;
    if (mSin != 0) {
        const float dx = startX - static_cast<float>(mRotationOriginX),
                    dy = baseY - static_cast<float>(mRotationOriginY);
        startX = static_cast<float>(mRotationOriginX) + dx * mCos - dy * mSin;
        baseY = static_cast<float>(mRotationOriginY) + dx * mSin + dy * mCos;
    }
    float pen = 0;  // quarter pixels along the text direction
    bool italic = false;
    for (const TTextRun& run : line.runs) {
        const TMiniVecFont* font = run.font;
        if (!font) continue;
        const float a = font->GetAscent(), d = font->GetDescent();
        const float runScale = run.scale * scale;
        if (run.italic != italic) {
            pen += runScale / 3 * (italic ? a : d);
            italic = run.italic;
        }
        const float px = startX + pen / 4 * mCos, py = baseY + pen / 4 * mSin;
        draw->Begin(px * k + origin.x, py * k + origin.y, target);

        // Without the empty test, text outside links would count as hovered while no link is.
        const bool hovered = !mHoveredLink.IsEmpty() && run.linkId == mHoveredLink;
        const TVec4& fill = hovered ? run.linkColour : run.colour;
        draw->mThickness = {0, 0};
        // Thickness slot 0 goes with colour 255 and slot 1 with 254. Bold adds to both, so an
        // outline of 2 with a bold of 0.5 gives 2.5 and 0.5; bold alone uses slot 0 in the fill
        // colour.
        if (run.outlineSize > 0) {
            draw->mThickness[0] = run.outlineSize * k;
            draw->SetColor(255, run.outlineColour, alpha);
        }
        if (run.bold || font->IsBold()) {
            const float bold = static_cast<float>(run.size) * scale * kBoldStroke * font->GetStrokeFactor() * k;
            if (run.outlineSize > 0) {
                draw->mThickness[1] = bold;
                draw->mThickness[0] += bold;
                draw->SetColor(254, fill, alpha);
            } else {
                draw->mThickness[0] = bold;
                draw->SetColor(255, fill, alpha);
            }
        }
        draw->SetColor(1, fill, alpha);
        draw->mItalic = run.italic;

        const float runStart = pen;
        float advance = 0;  // font units
        // Begin was given the run's start, so glyphs are placed by their distance from it, turned
        // along the text direction.
        const auto drawAt = [&](TMvecOutline outline, float at) {
            const float offset = (at - runStart) * k;
            draw->DrawGlyph(outline, RoundOffset(offset * mCos), TruncateOffset(offset * mSin));
        };
        // Must treat escapes, characters and missing glyphs just as Build measured them, or the
        // drawn text drifts from the measured one.
        for (int pos = run.first; pos <= run.last && pos < length; ++pos) {
            if (text[pos] == '\\' && pos + 1 < length) ++pos;
            const int code = DecodeUtf8Char(text, length, &pos);
            if (code < 0) break;
            const int glyph = font->FindGlyph(static_cast<unsigned>(code));
            if (glyph < 0 || code == '\n') continue;
            draw->mScaleX = runScale * k;
            draw->mScaleY = draw->mScaleX * font->GetGlyphScale(glyph);
            drawAt(font->GetGlyphOutline(glyph), pen);
            // Plain advances suffice: Build's extra reach affects only a line's end, being taken
            // back before the next glyph.
            pen += font->GetAdvance(glyph) * runScale;
            advance += font->GetAdvance(glyph);
        }
        // Repeats the jump ApplyTag made, after the run's glyphs because the tag closed the run.
        if (run.tab != 0) pen = static_cast<float>(run.tab) * scale;

        // The bars share the rasteriser's settings with the glyphs, so outline, bold and slant are
        // switched off first.
        if (run.cursor || (run.underline && advance > 0)) {
            draw->mThickness = {0, 0};
            draw->mItalic = false;
        }
        if (run.cursor) {
            // The width follows only the window scale; the height follows the run's font.
            draw->mScaleX = k;
            draw->mScaleY = runScale * k;
            drawAt(draw->GetBarOutline(0, RoundOffset(-(a + 0.5f) * 128), 3 * 128, RoundOffset((d + 0.5f) * 128)), pen);
        }
        if (run.underline && advance > 0) {
            // One bar is stretched over the run's summed advance, so it comes after the glyphs;
            // its thickness does not grow with the font.
            draw->mScaleX = runScale * k * advance;
            draw->mScaleY = k;
            drawAt(draw->GetBarOutline(0, 8 * 128, 128, 11 * 128), runStart);
        }
    }
}
