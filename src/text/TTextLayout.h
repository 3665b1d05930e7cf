#pragma once
// A UTF-8 text with inline markup laid out into lines of styled runs inside a box, and drawn
// with the vector fonts through the glyph rasteriser. Tags: <br pad="n">, <p>, <a id="" color="">,
// </a>, <b>, <i>, <u> and their closing forms, <cursor>, <center>, <left>, <right> and their
// closing forms (taking effect from the next line), <font size="" color="" face="">, </font>,
// <outline color="" size="">, </outline>, <tab pos="">. A backslash makes the next character
// plain text. Lines wrap at blanks, or inside a word too long for the box.

#include <memory>
#include <vector>

#include "core/TRect.h"
#include "core/TString.h"
#include "core/Vector.h"
#include "text/TTextLine.h"

class TMarkupState;
class TMiniVecTarget;
class TMiniVecFont;

class TTextLayout {
public:
    // Alignment flags, the same bits as a window's alignment.
    static constexpr int kCentre = 1;
    static constexpr int kRight = 2;
    static constexpr int kCentreVertically = 4;
    static constexpr int kBottom = 8;

    // An empty face means the font compiled into the program.
    static TTextLayout* Create(const TString& text, int boxWidth, int boxHeight, int flags, const TString& face,
                               int size, const TVec4& colour);
    static void Destroy(TTextLayout* layout);

    TTextLayout(const TTextLayout&) = delete;
    TTextLayout& operator=(const TTextLayout&) = delete;
    ~TTextLayout();

    // Lays the text out again when it differs from the current one.
    void SetText(const TString& text);
    TString GetText() const { return mText; }
    void SetRotation(float degrees, int originX, int originY);

    int GetLineCount() const { return static_cast<int>(mLines.size()); }
    const TTextLine& GetLine(int index) const { return *mLines[static_cast<std::size_t>(index)]; }
    int GetTotalHeight() const { return mTotalHeight; }
    // The first line from which all later lines fit the box at this scale and spacing.
    int GetMaxScrollLine(float scale, int spacing) const;
    // The link id under a box-local point, "" for none.
    TString GetLinkAt(const TVec2& point, int spacing) const;
    // The hovered link becomes the one under the point (none without a point); true when it changed.
    bool UpdateHover(const TVec2* point, int spacing);
    const TString& GetHoveredLink() const { return mHoveredLink; }
    TRect GetBounds() const;

    // Draws into the screen (no target) or into a target, `rect`'s top-left corner being the
    // box's; lines whose top falls outside the rectangle's height are left out.
    void Draw(const TRect& rect, float scale, int spacing, float alpha, std::shared_ptr<TMiniVecTarget> target);

    // Scroll position in lines; the fraction scrolls smoothly.
    float mFirstShownLine = 0;

private:
    TTextLayout(int boxWidth, int boxHeight, int flags, const TString& face, int size, const TVec4& colour);
    void Layout();
    void DrawLine(const TTextLine& line, float y, float scale, float windowScale, TVec2 origin, float alpha,
                  const std::shared_ptr<TMiniVecTarget>& target);
    int FirstShownIndex() const;

    TString mText;
    std::unique_ptr<TMarkupState> mMarkup;
    int mAnchorY = 0;
    int mTotalHeight = 0;
    int mBoxWidth;
    int mBoxHeight;
    float mCos = 1;
    float mSin = 0;
    int mRotationOriginX = 0;
    int mRotationOriginY = 0;
    std::vector<std::shared_ptr<TTextLine>> mLines;
    TString mDefaultFace;
    int mDefaultSize;
    TVec4 mDefaultColour;
    float mVerticalOffset = 0;
    TString mHoveredLink;
    int mFlags;
};
