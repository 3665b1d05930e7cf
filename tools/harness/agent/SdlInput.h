#pragma once
// Input the way SDL reports a person's mouse and keyboard, put into SDL's own event queue
// for the program's window: on the dummy video driver there is no other way in. Positions
// are frame pixels, placed into the window as the display scales the frame. Main thread only.

#include <string>

namespace harness {

// Where the frame sits in the program's window, and the window on the screen.
struct TPlacement {
    int windowX = 0, windowY = 0, windowWidth = 0, windowHeight = 0;
    int frameWidth = 0, frameHeight = 0;
    double scale = 1.0, offsetX = 0.0, offsetY = 0.0;  // frame pixel -> window pixel
    // The window pixel that shows the centre of a frame pixel.
    void FrameToWindow(int frameX, int frameY, int& windowPixelX, int& windowPixelY) const;
};
bool ReadPlacement(TPlacement& placement);

class TSdlInput {
public:
    // SDL's dummy video driver has no window manager to give the program's window the
    // keyboard when it shows, so nothing would ever report the window active: the agent
    // reports it as a window manager would. False on a real display, and before the window.
    bool FocusOnDummyDriver();
    bool Move(int frameX, int frameY);
    // "left", "right" or "middle".
    bool Button(const std::string& button, bool down);
    // Positive notches turn the wheel away from the user.
    bool Wheel(int notches);
    // A key by its name ("Return", "space", "a", "F1", "alt", "shift", "ctrl").
    bool Key(const std::string& name, bool down);
    // Text as typed: each character's key goes down and up around it.
    bool Type(const std::string& utf8);

private:
    unsigned mButtons = 0;
    int mX = 0, mY = 0;
    unsigned mModifiers = 0;
};

}  // namespace harness
