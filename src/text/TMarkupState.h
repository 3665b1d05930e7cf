#pragma once
// The markup in force while a text is laid out: the font stack, the style flags, the alignment
// stack, the link and the outline. Both stacks hold 32 entries; deeper nesting is still
// counted, so closing tags pair up with their opening tags, but a push beyond the last entry
// stores nothing and the deepest stored entry stays in force.

#include <array>

#include "core/TString.h"
#include "core/Vector.h"

struct TMarkupFont {
    TString face;
    int size = 0;
    TVec4 colour;
};

class TMarkupState {
public:
    static constexpr int kStackEntries = 32;

    // Clears flags, depths, link and outline; the entries above 0 keep stale values until pushed.
    void Reset();

    TMarkupFont& BaseFont() { return mFonts[0]; }
    const TMarkupFont& TopFont() const { return mFonts[static_cast<std::size_t>(Stored(mFontDepth))]; }
    // A copy of the top entry, for the caller to change through the returned pointer (null
    // when the push is beyond the stack and is only counted).
    TMarkupFont* PushFont();
    void PopFont();

    void PushAlignment(int alignment);
    void PopAlignment();
    // -1 means the layout's own flags.
    int TopAlignment() const { return mAlignments[static_cast<std::size_t>(Stored(mAlignmentDepth))]; }

    bool mBold = false;
    bool mItalic = false;
    bool mUnderline = false;
    TString mLinkId;
    TVec4 mLinkColour;
    float mOutlineSize = 0;
    TVec4 mOutlineColour;

private:
    static int Stored(int depth) { return depth < kStackEntries ? depth : kStackEntries - 1; }

    std::array<TMarkupFont, kStackEntries> mFonts;
    int mFontDepth = 0;
    std::array<int, kStackEntries> mAlignments{-1};
    int mAlignmentDepth = 0;
};

// One tag as read from the text: its bytes with blanks outside quotes dropped and lower-cased
// except for values (from a "=" up to the next blank).
class TMarkupTag {
public:
    static constexpr int kLongest = 128;

    // Reads the tag from the "<" at text[pos] to the ">" at text[close].
    void Read(const char* text, int pos, int close);

    bool Is(const char* prefix) const;
    // The quoted value of an attribute; false when the tag has none.
    bool Attribute(const char* name, TString* value) const;
    bool IntAttribute(const char* name, int* value) const;
    // Hex digits after an optional "#": with eightDigitsHaveAlpha, exactly eight digits are
    // red, green, blue, alpha; otherwise the lowest three bytes are red, green, blue and alpha
    // is 1. False when the attribute is missing or holds no digits.
    bool ColourAttribute(const char* name, bool eightDigitsHaveAlpha, TVec4* colour) const;

private:
    char mBytes[kLongest + 1] = {};
    int mLength = 0;
};
