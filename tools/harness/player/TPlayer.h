#pragma once
// The scripted player: what a person does with the program, by the names of its windows. It
// waits for windows to appear instead of sleeping, clicks a button at the centre of its
// rectangle, types into the entry that has the keyboard, presses keys, drags the mouse, and
// takes the frame the program shows. On an X server every action goes through the server;
// on the dummy video driver into SDL's event queue, where the program's input comes from.
//
// Every action returns false when it could not be done; Error() then says why, with the
// windows on screen when a window was missing.

#include <string>

#include "Protocol.h"
#include "TGameSession.h"
#include "XInput.h"

namespace harness {

struct TBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    int CentreX() const { return (left + right) / 2; }
    int CentreY() const { return (top + bottom) / 2; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

class TPlayer {
public:
    explicit TPlayer(TGameSession& session);
    const std::string& Error() const { return mError; }

    // Waits until the window is on screen in the top modal window.
    bool WaitFor(const std::string& name, int timeoutMs = kWait, TBox* where = nullptr);
    // Waits until no such window is on screen.
    bool WaitGone(const std::string& name, int timeoutMs = kWait);
    // Waits until the window shows exactly this text (a text window or entry).
    bool WaitText(const std::string& name, const std::string& text, int timeoutMs = kWait);
    bool WaitTextChange(const std::string& name, const std::string& from, int timeoutMs = kWait);
    bool IsShown(const std::string& name);
    // The text a text window or entry shows; empty when there is none.
    std::string Text(const std::string& name);
    // The window as key=value words (class, text, state, on, label, focus); empty when missing.
    std::string Inspect(const std::string& name);
    bool Where(const std::string& name, TBox& box);

    // Waits until a click at the window's centre reaches it, and clicks there.
    bool Click(const std::string& name, int timeoutMs = kWait);
    bool ClickAt(int x, int y, const std::string& button = "left");
    bool MoveTo(int x, int y);
    bool ButtonDown(const std::string& button = "left");
    bool ButtonUp(const std::string& button = "left");
    // Presses and releases the left button with the pointer moving in `steps` between.
    bool Drag(int fromX, int fromY, int toX, int toY, int steps = 8);
    bool Wheel(int notches);

    // A key or a chord by X's names: "Return", "Escape", "space", "a", "alt+Return".
    bool Press(const std::string& chord);
    bool KeyDown(const std::string& key);
    bool KeyUp(const std::string& key);
    bool Type(const std::string& text);

    // The frame the program shows, drawn afresh.
    bool Screenshot(TFrame& frame);
    // The whole X screen as the server shows it (X server only).
    bool ScreenOfServer(TFrame& frame);
    // Lets `count` more frames be shown.
    bool Frames(int count, int timeoutMs = kWait);
    // Runs a script text in the program's window script and gives its result as text. For
    // tests of the harness and of the program's own saving; the player itself never cheats.
    bool Script(const std::string& code, std::string* result = nullptr);
    // Asks the program's window to close, as its close box does.
    bool CloseWindow();

    TGameSession& Session() { return mSession; }

    static constexpr int kWait = 15000;

private:
    bool Fail(std::string why);
    bool Check(const TReply& reply, const std::string& what);
    bool AgentInput(const std::string& request);
    // Where the program's frame stands on the X screen.
    struct TScreenPlacement {
        int windowX = 0, windowY = 0;
        double scale = 1, offsetX = 0, offsetY = 0;
        void ToScreen(int frameX, int frameY, int& screenX, int& screenY) const;
    };
    bool ReadPlacement(TScreenPlacement& placement);
    bool MoveOnce(int x, int y, const TScreenPlacement& placement);

    TGameSession& mSession;
    TXInput mX;
    std::string mError;
    int mX0 = 0, mY0 = 0;  // where the pointer was put last, in frame pixels
};

}  // namespace harness
