/*
 * Carries out a person's actions as requests to the session's agent; on an X server the mouse and
 * keys go through xdotool instead, while waits and questions still go to the agent. Click asks for
 * the window's box, and its centre passes through ClickAt to MoveTo, which sends several moves and
 * has MoveOnce confirm each before a button is pressed. Callers give positions in frame pixels,
 * and they become screen pixels just before xdotool gets them. The last pointer target is kept
 * between calls, as is the reason of the last failure.
 */
#include "TPlayer.h"

#include <cmath>
#include <cstdlib>

namespace harness {

namespace {

// Reads four words in a row from `first`: 0 for the replies to a wait, 1 for "find", whose first
// word is the window's state. A word that is absent counts as 0.
TBox BoxOf(const TReply& reply, size_t first) {
    TBox box;
    box.left = std::atoi(reply.Word(first).c_str());
    box.top = std::atoi(reply.Word(first + 1).c_str());
    box.right = std::atoi(reply.Word(first + 2).c_str());
    box.bottom = std::atoi(reply.Word(first + 3).c_str());
    return box;
}

// "alt+Return" gives "alt" and "Return". The test `plus > start` stops at an empty piece, so the
// plus key itself survives: "ctrl++" gives "ctrl" and "+".
std::vector<std::string> SplitChord(const std::string& chord) {
    std::vector<std::string> keys;
    size_t start = 0;
    for (size_t plus; (plus = chord.find('+', start)) != std::string::npos && plus > start; start = plus + 1)
        keys.push_back(chord.substr(start, plus - start));
    keys.push_back(chord.substr(start));
    return keys;
}

}  // namespace

// The session is held by reference and must outlive the player.
TPlayer::TPlayer(TGameSession& session) : mSession(session), mX(session.XDisplay()) {}

// Always false, so that a caller can return `action || Fail(...)` in one expression.
bool TPlayer::Fail(std::string why) {
    mError = std::move(why);
    return false;
}

// Success leaves the old error text in place, so Error() tells something only after a call that
// returned false.
bool TPlayer::Check(const TReply& reply, const std::string& what) {
    if (reply.ok) return true;
    return Fail(what + ": " + reply.text);
}

// The agent does the waiting and the socket is given 30 seconds more, 45 in all by default. That
// way the agent's own refusal arrives with its reason before Ask gives up and closes the
// connection. The other waits add the same margin.
bool TPlayer::WaitFor(const std::string& name, int timeoutMs, TBox* where) {
    const TReply reply =
        mSession.Ask("wait shown " + Escape(name) + " " + std::to_string(timeoutMs), timeoutMs + 30000);
    if (!Check(reply, "waiting for '" + name + "'")) return false;
    if (where) *where = BoxOf(reply, 0);
    return true;
}

bool TPlayer::WaitGone(const std::string& name, int timeoutMs) {
    return Check(mSession.Ask("wait gone " + Escape(name) + " " + std::to_string(timeoutMs), timeoutMs + 30000),
                 "waiting for '" + name + "' to go");
}

bool TPlayer::WaitText(const std::string& name, const std::string& text, int timeoutMs) {
    return Check(mSession.Ask("wait text " + Escape(name) + " " + std::to_string(timeoutMs) + " " + Escape(text),
                              timeoutMs + 30000),
                 "waiting for '" + name + "' to show '" + text + "'");
}

bool TPlayer::WaitTextChange(const std::string& name, const std::string& from, int timeoutMs) {
    return Check(mSession.Ask("wait nottext " + Escape(name) + " " + std::to_string(timeoutMs) + " " + Escape(from),
                              timeoutMs + 30000),
                 "waiting for '" + name + "' to show other than '" + from + "'");
}

// A failed request also gives false, and it leaves Error() unchanged.
bool TPlayer::IsShown(const std::string& name) {
    const TReply reply = mSession.Ask("find " + Escape(name));
    return reply.ok && reply.Word(0) == "shown";
}

// Only the state "missing" is refused, so true does not mean that the window is shown; IsShown
// tells that.
bool TPlayer::Where(const std::string& name, TBox& box) {
    const TReply reply = mSession.Ask("find " + Escape(name));
    if (!Check(reply, "finding '" + name + "'")) return false;
    if (reply.Word(0) == "missing") return Fail("no window named '" + name + "'");
    box = BoxOf(reply, 1);
    return true;
}

// The words stay escaped, which keeps a value with blanks in it one word. Text() undoes the
// escaping for the one value it picks.
std::string TPlayer::Inspect(const std::string& name) {
    const TReply reply = mSession.Ask("inspect " + Escape(name));
    if (!reply.ok) return {};
    std::string words;
    for (const std::string& word : reply.words) words += (words.empty() ? "" : " ") + word;
    return words;
}

// A failed reply carries no words, so the loop is passed over and the result is empty, just as for
// a window without text.
std::string TPlayer::Text(const std::string& name) {
    const TReply reply = mSession.Ask("inspect " + Escape(name));
    for (const std::string& word : reply.words) {
        if (word.rfind("text=", 0) == 0) return Unescape(word.substr(5));
    }
    return {};
}

bool TPlayer::Click(const std::string& name, int timeoutMs) {
    const TReply reply =
        mSession.Ask("wait reachable " + Escape(name) + " " + std::to_string(timeoutMs), timeoutMs + 30000);
    if (!Check(reply, "waiting to click '" + name + "'")) return false;
    // The box comes with the reply to the wait, so the click goes where the window was when it
    // became reachable.
    const TBox box = BoxOf(reply, 0);
    return ClickAt(box.CentreX(), box.CentreY());
}

bool TPlayer::ReadPlacement(TScreenPlacement& placement) {
    const TReply reply = mSession.Ask("placement");
    if (!Check(reply, "the window's place")) return false;
    placement.windowX = std::atoi(reply.Word(0).c_str());
    placement.windowY = std::atoi(reply.Word(1).c_str());
    placement.scale = std::atof(reply.Word(6).c_str());
    placement.offsetX = std::atof(reply.Word(7).c_str());
    placement.offsetY = std::atof(reply.Word(8).c_str());
    return true;
}

// The half aims at the middle of the frame pixel, not its edge, which rounding could give to the
// neighbour. With windowX 100, offsetX 10 and scale 1.5, frame pixel 3 gives 10 + 3.5 * 1.5 =
// 15.25, so screen pixel 115.
void TPlayer::TScreenPlacement::ToScreen(int frameX, int frameY, int& screenX, int& screenY) const {
    screenX = windowX + static_cast<int>(std::floor(offsetX + (frameX + 0.5) * scale));
    screenY = windowY + static_cast<int>(std::floor(offsetY + (frameY + 0.5) * scale));
}

bool TPlayer::AgentInput(const std::string& request) {
    return Check(mSession.Ask("input " + request), "input " + request);
}

// Sends one move and returns only when the agent has confirmed the pointer at that frame position.
// Without an X server `placement` is not used.
bool TPlayer::MoveOnce(int x, int y, const TScreenPlacement& placement) {
    const std::string reached = "pointer " + std::to_string(x) + " " + std::to_string(y);
    const std::string what = "moving the pointer to " + std::to_string(x) + "," + std::to_string(y);
    if (!mSession.OnXServer()) {
        if (!AgentInput("move " + std::to_string(x) + " " + std::to_string(y))) return false;
        // The window layer keeps only the latest of the moves still queued; each one is let
        // through before the next, as a hand's moves come one at a time.
        return Check(mSession.Ask(reached + " 10000", 40000), what);
    }
    int sx = 0, sy = 0;
    placement.ToScreen(x, y, sx, sy);
    if (!mX.Move(sx, sy)) return Fail("xdotool could not move the pointer");
    // The agent gives up after 5 seconds, well inside the 35 allowed for its reply, so a move that
    // was not seen leaves the connection open for the second try.
    if (mSession.Ask(reached + " 5000", 35000).ok) return true;
    // On a loaded machine a move has been seen never to reach the program. The server's
    // pointer is already where it was sent, so sending it there again would tell nobody: it
    // travels a pixel aside and back.
    if (!mX.Move(sx + 1, sy) || !mX.Move(sx, sy)) return Fail("xdotool could not move the pointer");
    return Check(mSession.Ask(reached + " 10000", 40000),
                 what + " (screen " + std::to_string(sx) + "," + std::to_string(sy) + ", sent twice)");
}

bool TPlayer::MoveTo(int x, int y) {
    // A hand travels: the program hears a few moves on the way. Each move event carries the
    // pointer as the program last saw it, so the one before the last lands a pixel short of
    // the target and the last one puts the pointer on it.
    // The window stays where it is for the length of one hand's travel, so its place on the
    // X screen is asked once (each question waits for one of the program's frames).
    TScreenPlacement placement;
    if (mSession.OnXServer() && !ReadPlacement(placement)) return false;
    const int fromX = mX0, fromY = mY0;
    mX0 = x;
    mY0 = y;
    // From 0,0 to 200,100 the moves are 100,50, then 199,100, then 200,100. With the pointer
    // already recorded at the target, only the last is sent.
    if (fromX != x || fromY != y) {
        if (!MoveOnce((fromX + x) / 2, (fromY + y) / 2, placement)) return false;
        // At the left edge the near miss lies to the right, because x - 1 would fall outside the
        // frame.
        if (!MoveOnce(x > 0 ? x - 1 : x + 1, y, placement)) return false;
    }
    return MoveOnce(x, y, placement);
}

bool TPlayer::ButtonDown(const std::string& button) {
    if (!mSession.OnXServer()) return AgentInput("button " + button + " down");
    return mX.Button(button, true) || Fail("xdotool could not press " + button);
}

bool TPlayer::ButtonUp(const std::string& button) {
    if (!mSession.OnXServer()) return AgentInput("button " + button + " up");
    return mX.Button(button, false) || Fail("xdotool could not release " + button);
}

// Each step runs only if the one before it worked, so no button is pressed at a place the pointer
// did not reach.
bool TPlayer::ClickAt(int x, int y, const std::string& button) {
    return MoveTo(x, y) && ButtonDown(button) && ButtonUp(button);
}

bool TPlayer::Drag(int fromX, int fromY, int toX, int toY, int steps) {
    if (!MoveTo(fromX, fromY) || !ButtonDown()) return false;
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing keeps the rounding from adding up, and the last step lands
        // exactly on the target: 0 to 100 in 8 steps goes 12, 25, 37, 50, 62, 75, 87, 100.
        if (!MoveTo(fromX + (toX - fromX) * i / steps, fromY + (toY - fromY) * i / steps)) return false;
    }
    return ButtonUp();
}

bool TPlayer::Wheel(int notches) {
    if (!mSession.OnXServer()) return AgentInput("wheel " + std::to_string(notches));
    return mX.Wheel(notches) || Fail("xdotool could not turn the wheel");
}

bool TPlayer::KeyDown(const std::string& key) {
    if (!mSession.OnXServer()) return AgentInput("key " + Escape(key) + " down");
    return mX.Key(key, true) || Fail("xdotool could not press " + key);
}

bool TPlayer::KeyUp(const std::string& key) {
    if (!mSession.OnXServer()) return AgentInput("key " + Escape(key) + " up");
    return mX.Key(key, false) || Fail("xdotool could not release " + key);
}

// On an X server xdotool takes the chord whole. Otherwise the keys go down in order and up in
// reverse, so for "alt+Return" alt is held until Return has been released.
bool TPlayer::Press(const std::string& chord) {
    if (mSession.OnXServer()) return mX.Press(chord) || Fail("xdotool could not press " + chord);
    const std::vector<std::string> keys = SplitChord(chord);
    for (const std::string& key : keys) {
        if (!KeyDown(key)) return false;
    }
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        if (!KeyUp(*key)) return false;
    }
    return true;
}

bool TPlayer::Type(const std::string& text) {
    if (!mSession.OnXServer()) return AgentInput("type " + Escape(text));
    return mX.Type(text) || Fail("xdotool could not type '" + text + "'");
}

// This picture comes from the program itself through the agent; ScreenOfServer shows what the X
// server has on its whole screen.
bool TPlayer::Screenshot(TFrame& frame) {
    std::string why;
    return mSession.AskFrame(frame, &why) || Fail("no frame: " + why);
}

bool TPlayer::ScreenOfServer(TFrame& frame) {
    if (!mSession.OnXServer()) return Fail("there is no X server to look at");
    std::string why;
    return mX.Screen(frame, &why) || Fail(why);
}

bool TPlayer::Frames(int count, int timeoutMs) {
    return Check(mSession.Ask("frames " + std::to_string(count) + " " + std::to_string(timeoutMs), timeoutMs + 30000),
                 "letting " + std::to_string(count) + " frames pass");
}

bool TPlayer::Script(const std::string& code, std::string* result) {
    const TReply reply = mSession.Ask("lua " + Escape(code));
    if (!Check(reply, "the script '" + code + "'")) return false;
    // `result` is written only after the script succeeded; on failure it keeps what the caller had
    // in it.
    if (result) *result = Unescape(reply.Word(0));
    return true;
}

bool TPlayer::CloseWindow() { return Check(mSession.Ask("close"), "closing the window"); }

}  // namespace harness
