#pragma once
// The block kinds' animation sheets: every frame of a shared frame list drawn from one SVG
// template with each kind's colours and symbol, laid out on a grid, and the animation file
// that names each frame's rectangle, its registration point and the kind's script.

#include <optional>
#include <string>
#include <vector>

#include "Template.h"

struct TSheetLayout {
    int frameWidth = 0, frameHeight = 0;
    int regX = 0, regY = 0;
    int columns = 1;
    int gutter = 0;  // transparent pixels around every frame, so filtering never mixes frames
};

struct TSheetFrame {
    std::string name;
    TValues values;
};

struct TBlockKind {
    int number = 0;
    std::string name;
    std::string anim;  // the script it plays
    TValues values;
};

struct TBlockSheets {
    TSheetLayout layout;
    std::vector<TSheetFrame> frames;
    std::vector<TBlockKind> kinds;                             // numbered 0, 1, 2, ... in order
    std::vector<std::pair<std::string, std::string>> scripts;  // name, Lua text
};

struct TFrameRect {
    int x, y;
};

// Empty, with "line N: ..." in `error`, when the description has a fault.
std::optional<TBlockSheets> ParseBlockSheets(const std::string& text, std::string& error);

// Where frame `index` sits on the sheet, and the sheet's size.
TFrameRect FramePosition(const TSheetLayout& layout, int index);
int SheetWidth(const TSheetLayout& layout, int frameCount);
int SheetHeight(const TSheetLayout& layout, int frameCount);

// The sheet picture of one kind as an SVG document.
std::optional<std::string> SheetSvg(const TBlockSheets& sheets, const TBlockKind& kind, const std::string& cellTemplate,
                                    std::string& error);
// The animation file of one kind; `image` is the sheet's file name beside it.
std::string AnimationXml(const TBlockSheets& sheets, const TBlockKind& kind, const std::string& image);
