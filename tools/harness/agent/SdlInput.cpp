/*
 * Turns requests for pointer, button, wheel, key and text input into SDL events addressed to the
 * program's main window and pushes them onto SDL's queue. A pointer position is given in frame
 * pixels, so Move first reads how the frame currently sits in the window and converts the point,
 * then remembers it. Button reuses that remembered point, so the pointer has to be moved before a
 * press that should land somewhere. Held buttons and modifiers are kept between calls, and later
 * motion and key events report them. Type sends letters, digits and spaces through Key and other
 * characters as bare text events.
 */
#include "SdlInput.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "app/TApplication.h"
#include "app/TApplicationData.h"
#include "graphics/TDXContext.h"
#include "graphics/TPlatform.h"
#include "graphics/TRenderer.h"
#include "os/display/Surface.h"
#include "os/window/SdlBackend.h"

namespace harness {

namespace {

// Null until the application and its data exist; the input methods below turn that into a false
// result instead of pushing an event.
SDL_Window* ProgramWindow() {
    TApplication* application = TApplication::GetInstance();
    if (!application || !application->GetData()) return nullptr;
    return os::GetSdlWindow(application->GetData()->GetMainWindow());
}

SDL_Scancode ScancodeOf(const std::string& name) {
    // SDL names the modifiers by their side; SDL_GetScancodeFromName ignores case otherwise.
    if (name == "alt") return SDL_SCANCODE_LALT;
    if (name == "shift") return SDL_SCANCODE_LSHIFT;
    if (name == "ctrl") return SDL_SCANCODE_LCTRL;
    // A name SDL does not know comes back as SDL_SCANCODE_UNKNOWN, which Key refuses.
    return SDL_GetScancodeFromName(name.c_str());
}

SDL_Event Blank(Uint32 type) {
    SDL_Event event;
    // Fields the callers leave alone must read as zero; the text events also rely on this for the
    // terminator after their characters.
    std::memset(&event, 0, sizeof event);
    event.type = type;
    return event;
}

Uint16 ModifierOf(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_LALT: return KMOD_LALT;
        case SDL_SCANCODE_LSHIFT: return KMOD_LSHIFT;
        case SDL_SCANCODE_LCTRL: return KMOD_LCTRL;
        // Zero leaves the held modifiers unchanged when Key adds or removes it.
        default: return 0;
    }
}

}  // namespace

void TPlacement::FrameToWindow(int frameX, int frameY, int& windowPixelX, int& windowPixelY) const {
    // Half a pixel is added to aim at the centre: with scale 1.5 and offset 10, frame pixel 3
    // gives 10 + 3.5 * 1.5 = 15.25, so window pixel 15. Floor keeps points left of or above the
    // window negative, where a cast alone would round -0.75 to 0.
    windowPixelX = static_cast<int>(std::floor(offsetX + (frameX + 0.5) * scale));
    windowPixelY = static_cast<int>(std::floor(offsetY + (frameY + 0.5) * scale));
}

// Measured afresh on each call, so a resized window or a changed frame size is picked up. On false
// the placement may be partly filled and must not be used.
bool ReadPlacement(TPlacement& placement) {
    SDL_Window* window = ProgramWindow();
    TRenderer* renderer = TRenderer::Peek();
    if (!window || !renderer) return false;
    const auto& front = renderer->GetPlatform().GetContext().GetFrontBuffer();
    os::display::TSurfaceDesc desc;
    if (!front || front->GetSurfaceDesc(desc) != os::display::kDisplayOk) return false;
    SDL_GetWindowPosition(window, &placement.windowX, &placement.windowY);
    SDL_GetWindowSize(window, &placement.windowWidth, &placement.windowHeight);
    placement.frameWidth = desc.mWidth;
    placement.frameHeight = desc.mHeight;
    // The frame size divides below, so an empty frame has to stop here.
    if (desc.mWidth <= 0 || desc.mHeight <= 0) return false;
    // The display shows the frame scaled to fit the window, centred between black bars.
    const double scale =
        std::min(placement.windowWidth / double(desc.mWidth), placement.windowHeight / double(desc.mHeight));
    // An 800x600 frame in a 1000x700 window has ratios 1.25 and 1.1667; the smaller one wins and
    // the frame is shown as 933x700.
    const int shownWidth = std::max(1, static_cast<int>(std::lround(desc.mWidth * scale)));
    const int shownHeight = std::max(1, static_cast<int>(std::lround(desc.mHeight * scale)));
    // Taken again from the rounded width, 933 / 800 = 1.16625 in that example, so that the frame's
    // columns span exactly the pixels shown.
    placement.scale = shownWidth / double(desc.mWidth);
    // The bars are whole pixels: 67 left over gives an offset of 33, and the odd pixel goes to the
    // far side.
    placement.offsetX = (placement.windowWidth - shownWidth) / 2;
    placement.offsetY = (placement.windowHeight - shownHeight) / 2;
    return true;
}

bool TSdlInput::FocusOnDummyDriver() {
    SDL_Window* window = ProgramWindow();
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!window || !driver || std::strcmp(driver, "dummy") != 0) return false;
    SDL_Event event = Blank(SDL_WINDOWEVENT);
    event.window.windowID = SDL_GetWindowID(window);
    event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // value on error, so only 1 counts as success.
    return SDL_PushEvent(&event) == 1;
}

bool TSdlInput::Move(int frameX, int frameY) {
    SDL_Window* window = ProgramWindow();
    TPlacement placement;
    if (!window || !ReadPlacement(placement)) return false;
    int x = 0, y = 0;
    placement.FrameToWindow(frameX, frameY, x, y);
    SDL_Event event = Blank(SDL_MOUSEMOTION);
    event.motion.windowID = SDL_GetWindowID(window);
    // Carrying the held buttons is what makes a move between press and release look like a drag.
    event.motion.state = mButtons;
    event.motion.x = x;
    event.motion.y = y;
    // The relative motion needs the previous position, so it is worked out before mX and mY are
    // overwritten; the first move counts from 0,0.
    event.motion.xrel = x - mX;
    event.motion.yrel = y - mY;
    mX = x;
    mY = y;
    return SDL_PushEvent(&event) == 1;
}

bool TSdlInput::Button(const std::string& button, bool down) {
    SDL_Window* window = ProgramWindow();
    Uint8 which = 0;
    if (button == "left") which = SDL_BUTTON_LEFT;
    if (button == "right") which = SDL_BUTTON_RIGHT;
    if (button == "middle") which = SDL_BUTTON_MIDDLE;
    // An unrecognised button name leaves 0 here and is refused before the held buttons change.
    if (!window || !which) return false;
    if (down)
        mButtons |= SDL_BUTTON(which);
    else
        mButtons &= ~SDL_BUTTON(which);
    SDL_Event event = Blank(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
    event.button.windowID = SDL_GetWindowID(window);
    event.button.button = which;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    // The press lands where the last Move left the pointer.
    event.button.x = mX;
    event.button.y = mY;
    return SDL_PushEvent(&event) == 1;
}

bool TSdlInput::Wheel(int notches) {
    SDL_Window* window = ProgramWindow();
    if (!window) return false;
    SDL_Event event = Blank(SDL_MOUSEWHEEL);
    event.wheel.windowID = SDL_GetWindowID(window);
    event.wheel.y = notches;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return SDL_PushEvent(&event) == 1;
}

bool TSdlInput::Key(const std::string& name, bool down) {
    SDL_Window* window = ProgramWindow();
    const SDL_Scancode scancode = ScancodeOf(name);
    if (!window || scancode == SDL_SCANCODE_UNKNOWN) return false;
    // Updated before the event is built, so a press of shift already reports shift as held and its
    // release no longer does.
    if (down)
        mModifiers |= ModifierOf(scancode);
    else
        mModifiers &= ~static_cast<unsigned>(ModifierOf(scancode));
    SDL_Event event = Blank(down ? SDL_KEYDOWN : SDL_KEYUP);
    event.key.windowID = SDL_GetWindowID(window);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    event.key.keysym.mod = static_cast<Uint16>(mModifiers);
    if (SDL_PushEvent(&event) != 1) return false;
    // A keyboard's printable keys type their character too, as SDL reports it from a real one.
    const SDL_Keycode sym = event.key.keysym.sym;
    // Releases type nothing, nor do keys outside the range from space to z, such as Return, nor
    // anything pressed with ctrl or alt, which is a shortcut and not text.
    if (!down || sym < SDLK_SPACE || sym > SDLK_z || (mModifiers & (KMOD_CTRL | KMOD_ALT))) return true;
    char typed = static_cast<char>(sym);
    if ((mModifiers & KMOD_SHIFT) && std::islower(static_cast<unsigned char>(typed)))
        typed = static_cast<char>(std::toupper(static_cast<unsigned char>(typed)));
    // Queued after the key press, so the program sees the key first and its character second.
    SDL_Event text = Blank(SDL_TEXTINPUT);
    text.text.windowID = event.key.windowID;
    text.text.text[0] = typed;
    return SDL_PushEvent(&text) == 1;
}

// Stops at the first event that cannot be queued; characters before it stay in the queue.
bool TSdlInput::Type(const std::string& utf8) {
    SDL_Window* window = ProgramWindow();
    if (!window) return false;
    for (size_t i = 0; i < utf8.size();) {
        // One character: its UTF-8 bytes travel together as SDL sends them.
        size_t length = 1;
        // The first byte tells the length of the sequence: 0xC3 starts two bytes, 0xE2 three and
        // 0xF0 four. Below 0xC0 a byte is taken alone.
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        const std::string character = utf8.substr(i, length);
        i += length;
        // A character of the keyboard's own keys comes with its key, which types it; any other
        // arrives as text alone, as from an input method.
        const auto c = static_cast<unsigned char>(character[0]);
        if (character.size() == 1 && (std::isalnum(c) || c == ' ')) {
            const std::string key =
                c == ' ' ? std::string("space") : std::string(1, static_cast<char>(std::tolower(c)));
            const bool shifted = std::isupper(c) != 0;
            // "A" becomes shift down, a down with the text "A", a up, shift up.
            if (shifted && !Key("shift", true)) return false;
            if (!Key(key, true) || !Key(key, false)) return false;
            if (shifted && !Key("shift", false)) return false;
            continue;
        }
        SDL_Event event = Blank(SDL_TEXTINPUT);
        event.text.windowID = SDL_GetWindowID(window);
        // One byte of the buffer is held back so that the text stays terminated.
        std::memcpy(event.text.text, character.data(), std::min(character.size(), sizeof event.text.text - 1));
        if (SDL_PushEvent(&event) != 1) return false;
    }
    return true;
}

}  // namespace harness
