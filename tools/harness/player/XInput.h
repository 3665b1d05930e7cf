#pragma once
// A person's mouse and keyboard on a real X server: every action goes through the server
// (xdotool's fake input), so the program receives it as the server delivers any input.

#include <string>

#include "Protocol.h"

namespace harness {

class TXInput {
public:
    explicit TXInput(std::string display) : mDisplay(std::move(display)) {}

    // Positions on the whole screen.
    bool Move(int screenX, int screenY);
    // "left", "right" or "middle".
    bool Button(const std::string& button, bool down);
    bool Wheel(int notches);
    // Key names as X names them ("Return", "space", "a", "alt+Return" for a chord).
    bool Key(const std::string& name, bool down);
    bool Press(const std::string& chord);
    bool Type(const std::string& text);
    // The whole screen as the server shows it.
    bool Screen(TFrame& frame, std::string* why);

private:
    bool Run(const std::vector<std::string>& arguments);
    std::string mDisplay;
};

// A binary PPM (P6, of any depth) as frame pixels; false for anything else.
bool ParsePpm(const std::string& bytes, TFrame& frame);

}  // namespace harness
