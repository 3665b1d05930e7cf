#pragma once
// The SDL backend's X11 part: windows of other programs on the same X server (a host that
// embeds the program), our windows made as children of theirs, and the client messages the
// two exchange. Main thread only, except Post, which any thread may call.
//
// A message is an X ClientMessage of format 32 whose type is the atom named kHostMessageAtom,
// sent to the window it is for: data.l[0] the message number, data.l[1] wParam, data.l[2]
// lParam (32 bits each), data.l[3] the sending window (0 when there is none).
//
// Windows of another program may go at any moment, and every later request that names them
// fails; such failures are expected here, so they never end the process the way X errors do
// by default.

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

#include "os/window/WindowTypes.h"

struct SDL_Window;
struct SDL_SysWMmsg;
struct _XDisplay;

namespace os {

inline constexpr const char* kHostMessageAtom = "_TESSAVALE_HOST_MESSAGE";

// An X window id; 0 is none.
using TXWindowId = unsigned long;

// What an X event that SDL handed over means to the backend.
struct TX11Report {
    enum class TKind { kNothing, kMessage, kDestroyed };
    TKind kind = TKind::kNothing;
    TXWindowId window = 0;
    uint32_t message = 0;
    uint32_t wParam = 0;
    uint32_t lParam = 0;
};

class TX11Embedding {
public:
    // Null unless SDL's video runs on X11 and a connection of our own to that server opens.
    static std::unique_ptr<TX11Embedding> Start();
    ~TX11Embedding();
    TX11Embedding(const TX11Embedding&) = delete;
    TX11Embedding& operator=(const TX11Embedding&) = delete;

    // Whether the window exists. A window asked about once is watched from then on, so later
    // answers need no round trip to the server.
    bool IsWindow(TXWindowId window);
    bool GetSize(TXWindowId window, int32_t& width, int32_t& height);
    bool Post(TXWindowId to, uint32_t message, uint32_t wParam, uint32_t lParam, TXWindowId from);

    // A child of `parent` at `rect` (parent coordinates), adopted by SDL, with the input SDL
    // reads; null when the parent is gone or SDL refuses it. `id` is its X window.
    SDL_Window* CreateChild(TXWindowId parent, const TRect& rect, bool visible, TXWindowId* id);
    // Puts a child under `parent`, or with 0 makes it a top-level window of the screen again.
    bool Reparent(TXWindowId child, TXWindowId parent, int32_t x, int32_t y);
    bool Move(TXWindowId child, int32_t x, int32_t y);
    void Focus(TXWindowId child);
    void DestroyChild(TXWindowId child);

    TX11Report Read(const SDL_SysWMmsg& message) const;

private:
    TX11Embedding() = default;
    // SDL's own connection: our children must be its windows for their events to reach SDL.
    _XDisplay* SdlDisplay();
    // The events of our own connection: the destruction of watched windows.
    void DrainOwnEvents();

    _XDisplay* mOwn = nullptr;
    _XDisplay* mSdl = nullptr;
    unsigned long mAtom = 0;
    // Guards our own connection, which posting threads share with the main thread.
    std::mutex mMutex;
    std::set<TXWindowId> mWatched;
    std::set<TXWindowId> mGone;
};

}  // namespace os
