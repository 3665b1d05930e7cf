// Laying a marked-up text out into lines and runs. Horizontal positions are kept in quarter
// pixels while the lines are built.

#include "text/TTextLayout.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "text/TFontCache.h"
#include "text/TMarkupState.h"
#include "text/TMiniVecFont.h"
#include "text/TextEnvironment.h"
#include "text/Utf8.h"

namespace {

// Quarter pixels to pixels: rounded half away from zero, then divided.
int ToPixels(float quarters) {
    // The negated comparison also catches NaN, so NaN, infinities and huge values give 0 and the
    // rounded result fits an int.
    if (!(std::fabs(quarters) < 1.0e9f)) return 0;
    // The division drops the remainder toward zero: 7.6 quarters round to 8 and give 2 pixels, 7.4
    // round to 7 and give 1.
    return static_cast<int>(std::lround(quarters)) / 4;
}

float Ascent(const TMiniVecFont* font) { return font ? font->GetAscent() : 0; }
float Descent(const TMiniVecFont* font) { return font ? font->GetDescent() : 0; }

// Builds the lines of one text, one at a time.
class TLineBuilder {
public:
    TLineBuilder(const TString& text, TMarkupState& markup, TFontCache* fonts, int boxWidth)
        : mText(text.CStr()), mLength(text.Length()), mMarkup(markup), mFonts(fonts), mBoxWidth(boxWidth) {
        mFallback = mFonts ? mFonts->GetFont(TString(TFontCache::kFallbackFile)) : nullptr;
    }

    bool AtEnd() const { return mState.pos >= mLength; }
    // The line and whether it ended at an alignment tag.
    std::shared_ptr<TTextLine> Build(bool* endedAtAlignment, float* width, float* bearing, float* firstOutline,
                                     float* lastOutline);

private:
    // What a line has built up so far, kept at each blank so a wrap can go back to it.
    struct TState {
        int pos = 0;
        float pen = 0;
        // Zero or negative: what the next glyph takes back from the pen when the last one reached
        // past its advance.
        float overhang = 0;
        bool italic = false;
        bool firstGlyph = true;
        float firstOutline = 0;
        float lastOutline = 0;
        float bearing = 0;
        bool fallback = false;  // carries over from line to line
    };
    struct TBlank {
        bool seen = false;
        int pos = 0;
        // Taken before the blank's own glyph is measured, so its pen leaves the blank out.
        TState state;
        // The markup at the blank, copied only once a tag after the blank is to change it.
        TMarkupState markup;
        bool markupChanged = false;
        std::size_t runs = 0;
        TTextRun run;
        bool counted = false;
    };
    enum class TTagEnd { kRun, kLine, kAlignment };

    TTextRun StartRun();
    void FinishRun(TTextRun& run, bool counted, TTextLine& line);
    TTagEnd ApplyTag(const TMarkupTag& tag, TTextRun& run, bool* counted);
    // The first ">" after `from`, mLength for none. Remembered, so that a text full of "<"
    // without ">" is not searched to its end from every one of them.
    int NextClose(int from) {
        // The remembered result holds for starts from the searched one up to the ">" found. In
        // "a<b<c" the search from 1 runs to the end at 5, and the one from 3 reuses that 5. A wrap
        // can go back before the searched start, where a nearer ">" may lie, so that searches
        // afresh.
        if (mNextClose <= from || mCloseSearchedFrom > from) {
            mCloseSearchedFrom = from;
            mNextClose = from + 1;
            while (mNextClose < mLength && mText[mNextClose] != '>') ++mNextClose;
        }
        return mNextClose;
    }
    // Adds both outlines and one pixel to the pen. For a box of 100 pixels without outlines, a pen
    // of 396 quarters gives 400 and fits, while 397 gives 401 and wraps.
    bool Wraps() const {
        const float needed = mState.pen + 4 * (mState.firstOutline + 1 + mState.lastOutline);
        return std::lround(needed) > 4L * mBoxWidth;
    }

    const char* mText;
    int mLength;
    TMarkupState& mMarkup;
    TFontCache* mFonts;
    TMiniVecFont* mFallback = nullptr;
    int mBoxWidth;
    TState mState;
    TBlank mBlank;
    int mExtraHeight = 0;
    int mNextClose = -1;
    int mCloseSearchedFrom = 0;
};

// Opens a run at mState.pos in the current markup style, so callers must set the position and the
// fallback flag first. The style is copied: a later tag changes mMarkup, not this run.
TTextRun TLineBuilder::StartRun() {
    TTextRun run;
    const TMarkupFont& top = mMarkup.TopFont();
    TMiniVecFont* markupFont = mFonts ? mFonts->GetFont(top.face) : nullptr;
    // On the fallback the run also keeps the markup's font, so that Build can return to it.
    if (mState.fallback && mFallback) {
        run.font = mFallback;
        run.markupFont = markupFont;
    } else {
        run.font = markupFont;
    }
    const float a = Ascent(run.font), d = Descent(run.font);
    // A font with no height (no glyphs, or damaged metrics) gets no scale rather than a division
    // by zero: its run still takes the line's height, but nothing of it shows.
    run.scale = a + d > 0 ? 0.8f * static_cast<float>(top.size) * 4 / (a + d) : 0;
    // Ascent and descent together fill 0.8 of the size, with 0.1875 of that height left above. For
    // size 20, ascent 800 and descent 200 the scale is 64 / 1000 = 0.064 and the baseline 987.5 *
    // 0.064 = 63.2, cut to 63 quarter pixels.
    run.baseline = static_cast<int>((a + 0.1875f * (a + d)) * run.scale);
    run.size = top.size;
    run.colour = top.colour;
    run.bold = mMarkup.mBold;
    run.italic = mMarkup.mItalic;
    run.underline = mMarkup.mUnderline;
    run.linkId = mMarkup.mLinkId;
    run.linkColour = mMarkup.mLinkColour;
    run.outlineSize = mMarkup.mOutlineSize;
    run.outlineColour = mMarkup.mOutlineColour;
    run.first = mState.pos;
    run.startX = ToPixels(mState.pen);
    // A change of slant shifts the pen by a third of the descent going into italics and of the
    // ascent coming out. DrawLine repeats this shift, so both must stay alike or measured and
    // drawn positions part.
    if (mState.italic != run.italic) {
        mState.pen += run.scale / 3 * (mState.italic ? a : d);
        mState.italic = run.italic;
    }
    return run;
}

// Closes the run at the pen and lets it raise the line's height and baseline. A run that is not
// counted gets size 0, so a style opened and closed without text does not make the line taller.
// The run is copied into the line, so its last byte must be set before the call.
void TLineBuilder::FinishRun(TTextRun& run, bool counted, TTextLine& line) {
    run.endX = ToPixels(mState.pen);
    if (!counted) {
        run.size = 0;
        run.baseline = 0;
    }
    line.height = std::max(line.height, run.size);
    line.baseline = std::max(line.baseline, run.baseline);
    line.runs.push_back(run);
}

// Applies one tag to mMarkup, which styles the runs after it; the run passed in ends at the tag
// and takes only the cursor and tab marks. A tag matching no branch changes nothing and is not
// shown, since Build steps over it.
TLineBuilder::TTagEnd TLineBuilder::ApplyTag(const TMarkupTag& tag, TTextRun& run, bool* counted) {
    int number = 0;
    TString text;
    TVec4 colour;
    // A break counts its run even when it holds no text, so a second break in a row still gives a
    // line of the current font's size.
    if (tag.Is("br")) {
        if (tag.IntAttribute("pad", &number)) mExtraHeight += number;
        *counted = true;
        return TTagEnd::kLine;
    }
    if (tag.Is("p")) {
        *counted = true;
        return TTagEnd::kLine;
    }
    if (tag.Is("a")) {
        mMarkup.mLinkId = tag.Attribute("id", &text) ? text : TString("");
        mMarkup.mLinkColour = tag.ColourAttribute("color", false, &colour) ? colour : mMarkup.TopFont().colour;
    } else if (tag.Is("/a")) {
        mMarkup.mLinkId = TString("");
        mMarkup.mLinkColour = mMarkup.TopFont().colour;
    } else if (tag.Is("b")) {
        mMarkup.mBold = true;
    } else if (tag.Is("/b")) {
        mMarkup.mBold = false;
    } else if (tag.Is("i")) {
        mMarkup.mItalic = true;
    } else if (tag.Is("/i")) {
        mMarkup.mItalic = false;
    } else if (tag.Is("u")) {
        mMarkup.mUnderline = true;
    } else if (tag.Is("/u")) {
        mMarkup.mUnderline = false;
    } else if (tag.Is("cursor")) {
        run.cursor = true;
        *counted = true;
    } else if (tag.Is("center") || tag.Is("left") || tag.Is("right")) {
        // The numbers are those Layout tests as kCentre and kRight, 0 meaning left.
        mMarkup.PushAlignment(tag.Is("center") ? 1 : tag.Is("left") ? 0 : 2);
        return TTagEnd::kAlignment;
    } else if (tag.Is("/center") || tag.Is("/left") || tag.Is("/right")) {
        mMarkup.PopAlignment();
        return TTagEnd::kAlignment;
    } else if (tag.Is("font")) {
        if (TMarkupFont* font = mMarkup.PushFont()) {
            // Sizes beyond any screen would only make glyphs the rasteriser refuses.
            if (tag.IntAttribute("size", &number)) font->size = std::clamp(number, 0, 4096);
            if (tag.ColourAttribute("color", true, &colour)) font->colour = colour;
            if (tag.Attribute("face", &text)) font->face = text;
        }
    } else if (tag.Is("/font")) {
        mMarkup.PopFont();
    } else if (tag.Is("outline")) {
        mMarkup.mOutlineColour = tag.ColourAttribute("color", false, &colour) ? colour : TVec4(0, 0, 0, 1);
        mMarkup.mOutlineSize = tag.IntAttribute("size", &number) ? static_cast<float>(std::clamp(number, 0, 64)) : 2;
    } else if (tag.Is("/outline")) {
        mMarkup.mOutlineSize = 0;
        mMarkup.mOutlineColour = TVec4();
    } else if (tag.Is("tab")) {
        if (tag.IntAttribute("pos", &number)) {
            // A position from the line's start, not a distance: pos 50 puts the pen at 200
            // quarters wherever it was. The run keeps it so that DrawLine can make the same jump.
            run.tab = 4 * number;
            mState.pen = static_cast<float>(run.tab);
        }
    }
    return TTagEnd::kRun;
}

// Reads characters and tags until a break, a wrap or the end of the text, closing a run wherever
// the style or font changes. It leaves mState.pos where the next line starts, so each call goes on
// from the one before.
std::shared_ptr<TTextLine> TLineBuilder::Build(bool* endedAtAlignment, float* width, float* bearing,
                                               float* firstOutline, float* lastOutline) {
    auto line = std::make_shared<TTextLine>();
    TState fresh;
    fresh.pos = mState.pos;
    fresh.fallback = mState.fallback;
    mState = fresh;
    mBlank.seen = false;
    mExtraHeight = 0;
    *endedAtAlignment = false;

    TTextRun run = StartRun();
    bool counted = false;
    TMarkupTag tag;
    for (;;) {
        if (mState.pos >= mLength) {
            run.last = mLength - 1;
            FinishRun(run, counted, *line);
            break;
        }
        const int charStart = mState.pos;
        const int close = mText[charStart] == '<' ? NextClose(charStart) : mLength;
        if (close < mLength) {
            tag.Read(mText, charStart, close);
            // Saved before the first tag after the blank takes effect; later tags leave the copy
            // alone, since it must show the markup at the blank.
            if (mBlank.seen && !mBlank.markupChanged) {
                mBlank.markup = mMarkup;
                mBlank.markupChanged = true;
            }
            run.last = charStart - 1;
            const TTagEnd end = ApplyTag(tag, run, &counted);
            mState.pos = close + 1;
            FinishRun(run, counted, *line);
            if (end != TTagEnd::kRun || mState.pos >= mLength) {
                *endedAtAlignment = end == TTagEnd::kAlignment;
                break;
            }
            run = StartRun();
            counted = false;
            continue;
        }
        // An escaped "<" gets past the tag test, which looks at the backslash. charStart stays on
        // the backslash, so reading the character again sees the escape again. A backslash ending
        // the text is plain text itself.
        if (mText[mState.pos] == '\\' && mState.pos + 1 < mLength) ++mState.pos;
        const int code = DecodeUtf8Char(mText, mLength, &mState.pos);
        if (code < 0) {
            // Cut off inside a character: the text ends before it.
            run.last = charStart - 1;
            mState.pos = mLength;
            FinishRun(run, counted, *line);
            break;
        }
        if (code == '\n') {
            run.last = charStart - 1;
            ++mState.pos;
            FinishRun(run, true, *line);
            break;
        }
        if (!run.font) {
            LogPrintf("ERROR: FONT missing in text when attempting to render string %s.", mText);
            ++mState.pos;
            continue;
        }
        if (code == ' ') {
            mBlank.seen = true;
            mBlank.pos = charStart;
            mBlank.state = mState;
            mBlank.state.pos = charStart;
            mBlank.markupChanged = false;
            mBlank.runs = line->runs.size();
            mBlank.run = run;
            mBlank.run.last = charStart - 1;
            mBlank.counted = counted;
        }
        const unsigned glyphCode = static_cast<unsigned>(code);
        // markupFont is set only for a run on the fallback. Once the markup's font has the
        // character, the run closes before it and it is read again in that font. With A and C in
        // the markup's font and B only in the fallback, ABC becomes three runs.
        if (run.markupFont && run.markupFont->FindGlyph(glyphCode) >= 0) {
            run.last = charStart - 1;
            mState.pos = charStart;
            mState.fallback = false;
            FinishRun(run, counted, *line);
            run = StartRun();
            counted = false;
            continue;
        }
        const int glyph = run.font->FindGlyph(glyphCode);
        if (glyph < 0) {
            // Switches only when the fallback has the glyph, so the second reading finds it and
            // does not switch again.
            if (!run.markupFont && mFallback && mFallback != run.font && mFallback->FindGlyph(glyphCode) >= 0) {
                run.last = charStart - 1;
                mState.pos = charStart;
                mState.fallback = true;
                FinishRun(run, counted, *line);
                run = StartRun();
                counted = false;
                continue;
            }
            ++mState.pos;  // in neither font: left out, taking no room
            continue;
        }
        const TState before = mState;
        // A glyph with advance 40 and reach 46 moves the pen by 46 and leaves an overhang of -6.
        // The next glyph starts from 40 as usual, but a line ending here is measured to the full
        // 46.
        mState.pen += mState.overhang;
        mState.overhang = 0;
        const float advance = run.font->GetAdvance(glyph) * run.scale;
        const float reach = run.font->GetXMax(glyph) * run.scale;
        if (reach > advance) {
            mState.pen += reach;
            mState.overhang = advance - reach;
        } else {
            mState.pen += advance;
        }
        if (mState.firstGlyph) {
            // Puts the left edge of the first glyph one pixel (4 quarters) from the start: an edge
            // at 6 gives a bearing of -2.
            mState.bearing = 4 - run.font->GetXMin(glyph) * run.scale;
            mState.pen += mState.bearing;
            mState.firstOutline = run.outlineSize;
            mState.firstGlyph = false;
        }
        mState.lastOutline = run.outlineSize;
        // The first glyph stays however narrow the box is, so that the line takes some text and
        // Layout's loop moves on.
        if (Wraps() && !before.firstGlyph) {
            // A blank at pen 0 is no use: breaking there would leave an empty line.
            if (mBlank.seen && mBlank.state.pen > 0) {
                // Back to the last blank, which neither line keeps.
                line->runs.resize(mBlank.runs);
                run = mBlank.run;
                // The tags after the blank are read again on the next line, so their effect is
                // undone first; otherwise a font tag, say, would be pushed twice.
                if (mBlank.markupChanged) mMarkup = mBlank.markup;
                mState = mBlank.state;
                mState.pos = mBlank.pos + 1;
                FinishRun(run, mBlank.counted, *line);
                break;
            }
            mState = before;
            mState.pos = charStart;
            run.last = charStart - 1;
            FinishRun(run, true, *line);
            break;
        }
        counted = true;
        ++mState.pos;
    }
    line->height += mExtraHeight;
    *width = mState.pen / 4;
    *bearing = mState.bearing;
    *firstOutline = mState.firstOutline;
    *lastOutline = mState.lastOutline;
    return line;
}

}  // namespace

TTextLayout* TTextLayout::Create(const TString& text, int boxWidth, int boxHeight, int flags, const TString& face,
                                 int size, const TVec4& colour) {
    auto* layout = new TTextLayout(boxWidth, boxHeight, flags, face, size, colour);
    layout->SetText(text);
    return layout;
}

void TTextLayout::Destroy(TTextLayout* layout) { delete layout; }

TTextLayout::TTextLayout(int boxWidth, int boxHeight, int flags, const TString& face, int size, const TVec4& colour)
    : mMarkup(std::make_unique<TMarkupState>()),
      mBoxWidth(boxWidth),
      mBoxHeight(boxHeight),
      mDefaultFace(face.IsEmpty() ? TString(TFontCache::kBuiltinName) : face),
      mDefaultSize(size),
      mDefaultColour(colour),
      mFlags(flags) {}

// Defined here because the header only declares TMarkupState, and unique_ptr needs the complete
// type to delete it.
TTextLayout::~TTextLayout() = default;

void TTextLayout::SetText(const TString& text) {
    if (text == mText) return;
    mText = text;
    Layout();
}

void TTextLayout::SetRotation(float degrees, int originX, int originY) {
    const double radians = static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
    mCos = static_cast<float>(std::cos(radians));
    mSin = static_cast<float>(std::sin(radians));
    // 360 degrees gives a sine of about -2.4e-16, not 0. Snapping such results lets DrawLine's
    // test for an exact 0 skip the turning.
    if (std::fabs(mCos - 1) < 0.0001f && std::fabs(mSin) < 0.0001f) {
        mCos = 1;
        mSin = 0;
    }
    mRotationOriginX = originX;
    mRotationOriginY = originY;
    Layout();
}

void TTextLayout::Layout() {
    mLines.clear();
    mMarkup->Reset();
    TMarkupFont& base = mMarkup->BaseFont();
    base.face = mDefaultFace;
    base.size = mDefaultSize;
    base.colour = mDefaultColour;
    TTextEnvironment* environment = GetTextEnvironment();
    TLineBuilder builder(mText, *mMarkup, environment ? environment->GetFontCache() : nullptr, mBoxWidth);
    int pending = -1;
    mTotalHeight = 0;
    while (!builder.AtEnd()) {
        bool endedAtAlignment = false;
        float width = 0, bearing = 0, firstOutline = 0, lastOutline = 0;
        std::shared_ptr<TTextLine> line =
            builder.Build(&endedAtAlignment, &width, &bearing, &firstOutline, &lastOutline);
        const int alignment = pending == -1 ? mFlags : pending;
        // DrawLine scales the offset but not the anchor, so a line grows or shrinks about its
        // anchor. Centring 80 pixels in a box of 200 gives offset -40 from anchor 100.
        if (alignment & kCentre) {
            line->xOffset = -width / 2;
            line->anchorX = mBoxWidth / 2;
        } else if (alignment & kRight) {
            line->xOffset = -width;
            line->anchorX = mBoxWidth - static_cast<int>(std::lround(lastOutline));
        } else {
            line->xOffset = 0;
            line->anchorX = static_cast<int>(std::lround(firstOutline));
        }
        // DrawLine starts each line at pen 0, so the bearing Build put into the pen has to reach
        // it through the offset.
        line->xOffset += bearing / 4 + 0.5f;
        // Read after the line is placed, so the tag works from the next line on, until another
        // replaces it.
        if (endedAtAlignment) pending = mMarkup->TopAlignment();
        mTotalHeight += line->height;
        mLines.push_back(std::move(line));
    }
    // Needs the total height, hence after the loop. 40 pixels of text centred in a box of 100 give
    // anchor 50 and offset -20, a top at 30.
    if (mFlags & kCentreVertically) {
        mAnchorY = mBoxHeight / 2;
        mVerticalOffset = -static_cast<float>(mTotalHeight) / 2;
    } else if (mFlags & kBottom) {
        mAnchorY = mBoxHeight;
        mVerticalOffset = -static_cast<float>(mTotalHeight);
    } else {
        mAnchorY = 0;
        mVerticalOffset = 0;
    }
}

int TTextLayout::FirstShownIndex() const {
    // The negated test sends NaN and negative positions to 0. Positions past the end give the line
    // count, so the callers' loops run over nothing.
    if (!(mFirstShownLine > 0)) return 0;
    return mFirstShownLine >= static_cast<float>(mLines.size()) ? static_cast<int>(mLines.size())
                                                                : static_cast<int>(mFirstShownLine);
}

int TTextLayout::GetMaxScrollLine(float scale, int spacing) const {
    float sum = 0;
    for (int i = static_cast<int>(mLines.size()) - 1; i >= 0; --i) {
        sum += scale * static_cast<float>(spacing + mLines[static_cast<std::size_t>(i)]->height);
        if (sum > static_cast<float>(mBoxHeight)) return i + 1;
    }
    return 0;
}

TString TTextLayout::GetLinkAt(const TVec2& point, int spacing) const {
    float y = static_cast<float>(mAnchorY) + mVerticalOffset;
    for (std::size_t i = static_cast<std::size_t>(FirstShownIndex()); i < mLines.size(); ++i) {
        const TTextLine& line = *mLines[i];
        // The spacing above a line belongs to it, which leaves no gaps: with height 20 and spacing
        // 4, lines at 0 and 24 cover -4 to 20 and 20 to 44, the end excluded.
        if (point.y >= y - static_cast<float>(spacing) && point.y < y + static_cast<float>(line.height)) {
            for (const TTextRun& run : line.runs) {
                const float left = static_cast<float>(line.anchorX + run.startX) + line.xOffset;
                const float right = static_cast<float>(line.anchorX + run.endX) + line.xOffset;
                if (left <= point.x && point.x < right) return run.linkId;
            }
        }
        y += static_cast<float>(line.height + spacing);
    }
    return TString("");
}

bool TTextLayout::UpdateHover(const TVec2* point, int spacing) {
    TString hovered = point ? GetLinkAt(*point, spacing) : TString("");
    if (hovered == mHoveredLink) return false;
    mHoveredLink = hovered;
    return true;
}

// Sideways this covers the lines from the first shown on; the height is that of the whole text.
TRect TTextLayout::GetBounds() const {
    bool any = false;
    float left = 0, right = 0;
    for (std::size_t i = static_cast<std::size_t>(FirstShownIndex()); i < mLines.size(); ++i) {
        const TTextLine& line = *mLines[i];
        if (line.runs.empty()) continue;
        const float l = static_cast<float>(line.anchorX + line.runs.front().startX) + line.xOffset;
        const float r = static_cast<float>(line.anchorX + line.runs.back().endX) + line.xOffset;
        left = any ? std::min(left, l) : l;
        right = any ? std::max(right, r) : r;
        any = true;
    }
    const int top = static_cast<int>(mVerticalOffset) + mAnchorY;
    return TRect(static_cast<int>(left), top, static_cast<int>(right), top + mTotalHeight);
}
