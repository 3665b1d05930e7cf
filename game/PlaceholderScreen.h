#pragma once
// What the program shows while it has no main script (the game's screens come with their
// scripts): a calm background with the four block colours of the game, drawn by the window
// system on the root screen.

#include "ui/TWindow.h"

class TPlaceholderScreen : public TWindow {
public:
    TPlaceholderScreen(int width, int height);
    void Draw() override;
};

// The background colour, red, green, blue, alpha (0..1).
extern const float kPlaceholderBackground[4];
