#pragma once
// The laid-out form of a text: lines of runs, each run one stretch of text in one style.

#include <vector>

#include "core/TString.h"
#include "core/Vector.h"

class TMiniVecFont;

struct TTextRun {
    TMiniVecFont* font = nullptr;        // draws the run
    float scale = 0;                     // quarter pixels per font unit
    int size = 0;                        // pixels; 0 for a run without characters
    int baseline = 0;                    // quarter pixels from the line top
    TMiniVecFont* markupFont = nullptr;  // the font the markup asked for, when `font` is the fallback
    TVec4 colour;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool cursor = false;
    int first = 0;  // bytes of the text, inclusive
    int last = -1;
    int startX = 0;  // pixels from the line's anchor
    int endX = 0;
    TString linkId;
    TVec4 linkColour;  // while the link is hovered
    float outlineSize = 0;
    TVec4 outlineColour;
    int tab = 0;  // quarter pixels from the line start; 0 = none
};

struct TTextLine {
    int height = 0;     // pixels
    int baseline = 0;   // quarter pixels: the largest run baseline
    int anchorX = 0;    // pixels
    float xOffset = 0;  // pixels
    std::vector<TTextRun> runs;
};
