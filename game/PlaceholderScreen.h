#pragma once
// What the program shows while it has no main script (the game's screens come with their
// scripts): the game's name over the four block colours of the game and what this build
// holds, on a calm background, drawn by the window system on the root screen.

#include "core/TString.h"
#include "ui/TWindow.h"

class TPlaceholderScreen : public TWindow {
public:
    TPlaceholderScreen(int width, int height, const TString& summary);
    void Draw() override;
};

// The background colour, red, green, blue, alpha (0..1).
extern const float kPlaceholderBackground[4];
