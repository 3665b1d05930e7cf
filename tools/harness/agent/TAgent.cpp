#include "TAgent.h"

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "Protocol.h"
#include "WindowProbe.h"
#include "app/TApplication.h"
#include "app/TApplicationData.h"
#include "core/RuntimeRandom.h"
#include "graphics/TPlatform.h"
#include "graphics/TRenderer.h"
#include "os/window/Window.h"
#include "script/lua/lauxlib.h"
#include "script/lua/lua.h"
#include "ui/TWindowManager.h"
#include "ui/TWindowScript.h"

namespace harness {

namespace {

constexpr uint32_t kMsgRequest = os::kMsgUser + 0x2A0;
constexpr uint32_t kMsgTick = kMsgRequest + 1;
constexpr uint32_t kMsgSocketClosed = kMsgRequest + 2;
// How often a waiting request is looked at when no frame comes.
constexpr auto kTickPeriod = std::chrono::milliseconds(5);
// A click this soon after the window became active is taken for the click that activated it
// and swallowed (the window layer's 300 ms, the event pump's 400 ms); a person takes longer
// to find a button on a window that has just come up.
constexpr auto kSettledAfterActivation = std::chrono::milliseconds(500);
// Where the pointer is, as the program saw it last, may differ from the position asked for by
// a pixel of rounding where the frame is scaled.
constexpr int kPointerSlack = 1;

TAgent* gAgent = nullptr;
// Set when the process ends through exit() (the display library does that when its server
// goes): the window layer and the renderer are gone by the time the library's destructor
// runs, and only the reader thread may still be stopped.
std::atomic<bool> gProcessExiting{false};

int ToInt(const std::string& word, int fallback = 0) {
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    return end && *end == '\0' && !word.empty() ? static_cast<int>(value) : fallback;
}

std::string RectWords(const TRect& r) {
    return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

// Current resident memory in kilobytes, from the kernel's own count of pages.
long ResidentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::string Usage() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto micro = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_usec; };
    char text[256];
    std::snprintf(text, sizeof text, "user=%lld system=%lld peak=%ld rss=%ld now=%llu", micro(usage.ru_utime),
                  micro(usage.ru_stime), usage.ru_maxrss, ResidentKilobytes(),
                  static_cast<unsigned long long>(MonotonicNanoseconds()));
    return text;
}

// What decides whether the program draws and takes input, for the player's failure messages.
std::string ProgramStatus() {
    TApplication* application = TApplication::GetInstance();
    TApplicationData* data = application ? application->GetData() : nullptr;
    TRenderer* renderer = TRenderer::Peek();
    TWindowManager* manager = TWindowManager::GetInstance();
    char text[256];
    const os::TPoint mouse = renderer ? renderer->GetPlatform().GetMousePosition() : os::TPoint{};
    const bool foreground = data && os::GetForegroundWindow() == data->GetMainWindow();
    std::snprintf(text, sizeof text, "active=%d foreground=%d visible=%d mouse=%d,%d modals=%zu redraw=%d",
                  data ? data->IsActive() : -1, foreground, data ? data->IsVisible() : -1, mouse.x, mouse.y,
                  manager ? manager->GetModalStack().size() : 0, manager ? manager->IsRedrawNeeded() : -1);
    return text;
}

os::TWindowHandle MainWindow() {
    TApplication* application = TApplication::GetInstance();
    return application && application->GetData() ? application->GetData()->GetMainWindow() : nullptr;
}

}  // namespace

os::TWindowHandle TAgent::Start() {
    const char* socketText = std::getenv(kSocketVariable);
    if (!socketText || !*socketText || gAgent) return nullptr;
    const int socket = ToInt(socketText, -1);
    if (socket < 0) return nullptr;
    const char* watched = std::getenv(kWatchVariable);
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit([] { gProcessExiting = true; }); });
    gAgent = new TAgent(socket, watched ? watched : "");
    if (!gAgent->mWindow) {
        delete gAgent;
        gAgent = nullptr;
        return nullptr;
    }
    return gAgent->mWindow;
}

void TAgent::Stop() {
    delete gAgent;
    gAgent = nullptr;
}

TAgent::TAgent(int socket, std::string watchedWindow) : mSocket(socket), mFrames(std::move(watchedWindow)) {
    os::TWindowCreateInfo info;
    info.title = "harness";
    info.width = 1;
    info.height = 1;
    info.style = os::kStylePopup;  // never shown
    info.procedure = &TAgent::Procedure;
    mWindow = os::CreateWindow(info);
    if (!mWindow) return;
    // The renderer comes later in the start-up; the first request or tick hooks the frames.
    mReader = std::thread([this] { ReadRequests(); });
}

TAgent::~TAgent() {
    mStopping = true;
    // Wakes the reader from its read, and from its wait for the main thread.
    ::shutdown(mSocket, SHUT_RDWR);
    mChanged.notify_all();
    if (mReader.joinable()) mReader.join();
    ::close(mSocket);
    if (gProcessExiting) return;
    mFrames.Detach();
    if (mWindow) os::DestroyWindow(mWindow);
}

intptr_t TAgent::Procedure(os::TWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!gAgent) return os::DefWindowProc(window, message, wParam, lParam);
    switch (message) {
        case kMsgRequest: gAgent->Begin(); return 0;
        case kMsgTick:
            gAgent->mTickQueued = false;
            gAgent->Poll();
            return 0;
        case kMsgSocketClosed:
            // The player is gone: a program left alone would run for ever.
            os::PostQuitMessage(0);
            return 0;
        case os::kMsgClose: return 0;  // the agent's window stays until the library goes
        default: return os::DefWindowProc(window, message, wParam, lParam);
    }
}

bool TAgent::ReadLine(std::string& line) {
    for (;;) {
        const size_t end = mReadBuffer.find('\n');
        if (end != std::string::npos) {
            line = mReadBuffer.substr(0, end);
            mReadBuffer.erase(0, end + 1);
            return true;
        }
        char chunk[4096];
        const ssize_t got = ::read(mSocket, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        mReadBuffer.append(chunk, static_cast<size_t>(got));
    }
}

bool TAgent::WriteAll(const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(mSocket, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

void TAgent::ReadRequests() {
    std::string line;
    while (!mStopping && ReadLine(line)) {
        TExchange exchange;
        {
            std::unique_lock lock(mMutex);
            mExchange = TExchange();
            mExchange.words = SplitWords(line);
        }
        os::PostMessage(mWindow, kMsgRequest, 0, 0);
        {
            std::unique_lock lock(mMutex);
            while (!mExchange.done && !mStopping) {
                if (!mChanged.wait_for(lock, kTickPeriod, [this] { return mExchange.done || mStopping.load(); }) &&
                    !mTickQueued.exchange(true)) {
                    os::PostMessage(mWindow, kMsgTick, 0, 0);
                }
            }
            if (mStopping) return;
            exchange = std::move(mExchange);
        }
        std::string reply = exchange.reply + "\n";
        if (!WriteAll(reply.data(), reply.size())) break;
        if (!exchange.frame.pixels.empty() &&
            !WriteAll(exchange.frame.pixels.data(), exchange.frame.pixels.size() * sizeof(uint32_t))) {
            break;
        }
    }
    if (!mStopping) os::PostMessage(mWindow, kMsgSocketClosed, 0, 0);
}

void TAgent::NoteForeground() {
    const os::TWindowHandle main = MainWindow();
    if (main && !mFocusTried) {
        mFocusTried = true;
        mInput.FocusOnDummyDriver();
    }
    const bool foreground = main && os::GetForegroundWindow() == main;
    if (foreground && !mForeground) mForegroundSince = std::chrono::steady_clock::now();
    mForeground = foreground;
}

bool TAgent::Settled() const {
    return mForeground && std::chrono::steady_clock::now() - mForegroundSince >= kSettledAfterActivation;
}

void TAgent::Begin() {
    mFrames.Attach();
    NoteForeground();
    std::vector<std::string> words;
    {
        std::lock_guard lock(mMutex);
        if (mExchange.started || mExchange.done) return;
        mExchange.started = true;
        words = mExchange.words;
    }
    mPending.reset();
    Handle(words);
}

void TAgent::Poll() {
    NoteForeground();
    if (!mFrames.Attach() || !mPending) return;
    if (mPending->ready()) {
        auto pending = std::move(mPending);
        Finish(pending->answer());
    } else if (std::chrono::steady_clock::now() > mPending->deadline) {
        auto pending = std::move(mPending);
        Finish("fail " + Escape(pending->why()));
    }
}

void TAgent::Finish(std::string reply) {
    std::lock_guard lock(mMutex);
    // Only the answer to a frame request carries pixels behind it.
    if (reply.rfind("ok frame ", 0) == 0)
        mExchange.frame = mFrames.TakeFrame();
    else
        mFrames.Cancel();
    mExchange.reply = std::move(reply);
    mExchange.done = true;
    mChanged.notify_all();
}

void TAgent::Handle(const std::vector<std::string>& words) {
    const std::string verb = words.empty() ? "" : words[0];
    auto arg = [&](size_t i) { return i < words.size() ? words[i] : std::string(); };
    if (verb == "hello") return Finish("ok " + std::to_string(::getpid()));
    if (verb == "find") {
        const TFoundWindow found = FindWindow(Unescape(arg(1)));
        return Finish(std::string("ok ") + StateName(found.state) + " " + RectWords(found.global) +
                      (found.hit ? " hit" : " nohit"));
    }
    if (verb == "wait") return Wait(words);
    if (verb == "windows") return Finish("ok " + Escape(DescribeWindows()));
    if (verb == "inspect") {
        const TFoundWindow found = FindWindow(Unescape(arg(1)));
        if (!found.window) return Finish("fail " + Escape("no window named '" + Unescape(arg(1)) + "'"));
        return Finish("ok " + InspectWindow(found.window));
    }
    if (verb == "frame") {
        if (!mFrames.Attach()) return Finish("fail " + Escape("nothing is drawn yet"));
        mFrames.WantFrame();
        mPending = std::make_unique<TPending>();
        mPending->ready = [this] { return mFrames.HasFrame(); };
        mPending->answer = [this] {
            return "ok frame " + std::to_string(mFrames.Captured().width) + " " +
                   std::to_string(mFrames.Captured().height);
        };
        mPending->why = [] { return std::string("no frame was shown"); };
        mPending->deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        return;
    }
    if (verb == "frames") {
        const uint64_t until = mFrames.FrameCount() + static_cast<uint64_t>(std::max(ToInt(arg(1)), 0));
        mPending = std::make_unique<TPending>();
        // A screen that does not change draws no frames: each one is asked for.
        mPending->ready = [this, until] {
            if (mFrames.FrameCount() >= until) return true;
            if (TWindowManager* manager = TWindowManager::GetInstance()) manager->Invalidate();
            return false;
        };
        mPending->answer = [] { return "ok"; };
        mPending->why = [] { return std::string("the frames did not come"); };
        mPending->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ToInt(arg(2), 10000));
        return Poll();
    }
    if (verb == "input") return Input(words);
    if (verb == "pointer") {
        // Waits until the program has taken the pointer's move to this frame pixel.
        const int x = ToInt(arg(1)), y = ToInt(arg(2));
        auto there = [x, y] {
            TRenderer* renderer = TRenderer::Peek();
            if (!renderer) return false;
            const os::TPoint at = renderer->GetPlatform().GetMousePosition();
            return std::abs(at.x - x) <= kPointerSlack && std::abs(at.y - y) <= kPointerSlack;
        };
        mPending = std::make_unique<TPending>();
        mPending->ready = there;
        mPending->answer = [] { return "ok"; };
        mPending->why = [] { return "the pointer's move did not reach the program; " + ProgramStatus(); };
        mPending->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ToInt(arg(3), 10000));
        return Poll();
    }
    if (verb == "placement") {
        TPlacement p;
        if (!ReadPlacement(p)) return Finish("fail " + Escape("the window is not there"));
        char text[256];
        std::snprintf(text, sizeof text, "ok %d %d %d %d %d %d %.9g %.9g %.9g", p.windowX, p.windowY, p.windowWidth,
                      p.windowHeight, p.frameWidth, p.frameHeight, p.scale, p.offsetX, p.offsetY);
        return Finish(text);
    }
    if (verb == "lua") return Finish(RunScript(Unescape(arg(1))));
    if (verb == "stats") {
        const std::string statistics = mFrames.Statistics();
        if (arg(1) == "reset") mFrames.ResetStatistics();
        return Finish("ok " + statistics);
    }
    if (verb == "usage") return Finish("ok " + Usage());
    if (verb == "status") return Finish("ok " + ProgramStatus());
    if (verb == "oom") {
        // What a report of exhausted video memory does: the first in a run writes the display
        // marker that keeps the next runs in the low-memory mode.
        TApplication* application = TApplication::GetInstance();
        if (!application) return Finish("fail " + Escape("no application"));
        application->OnOutOfVideoMemory();
        return Finish("ok");
    }
    if (verb == "seed") {
        // The game draws its pieces from the engine's runtime generator, seeded from the clock
        // at start; a test that replays a game seeds it again.
        RuntimeSrand(static_cast<uint32_t>(std::strtoul(arg(1).c_str(), nullptr, 10)));
        return Finish("ok");
    }
    if (verb == "first") return Finish("ok " + std::to_string(mFrames.FirstWatchedFrame()));
    if (verb == "close") {
        // As the window's close box does it.
        if (!os::PostMessage(MainWindow(), os::kMsgClose, 0, 0)) return Finish("fail " + Escape("no window to close"));
        return Finish("ok");
    }
    Finish("fail " + Escape("unknown request '" + verb + "'"));
}

void TAgent::Wait(const std::vector<std::string>& words) {
    auto arg = [&](size_t i) { return i < words.size() ? words[i] : std::string(); };
    const std::string kind = arg(1);
    const std::string name = Unescape(arg(2));
    const int timeout = ToInt(arg(3), 10000);
    const std::string value = Unescape(arg(4));
    std::function<bool(const TFoundWindow&)> holds;
    if (kind == "shown") {
        holds = [](const TFoundWindow& f) { return f.state == TWindowState::kShown; };
    } else if (kind == "reachable") {
        // Not `hit`: a window at the centre that does not take the click passes it on to the
        // one below, as a text field under the player screen's invisible list does.
        holds = [this](const TFoundWindow& f) { return f.state == TWindowState::kShown && Settled(); };
    } else if (kind == "gone") {
        holds = [](const TFoundWindow& f) { return f.state != TWindowState::kShown; };
    } else if (kind == "text" || kind == "nottext") {
        const bool equal = kind == "text";
        holds = [value, equal](const TFoundWindow& f) {
            if (!f.window) return false;
            const std::string shown = InspectWindow(f.window);
            const bool same = shown.find(" text=" + Escape(value) + " ") != std::string::npos;
            return same == equal;
        };
    } else {
        return Finish("fail " + Escape("unknown wait '" + kind + "'"));
    }
    mPending = std::make_unique<TPending>();
    mPending->ready = [name, holds] { return holds(FindWindow(name)); };
    mPending->answer = [name] {
        const TFoundWindow found = FindWindow(name);
        return "ok " + RectWords(found.global) + (found.hit ? " hit" : " nohit");
    };
    mPending->why = [this, name, kind] {
        const TFoundWindow found = FindWindow(name);
        std::string why = "'" + name + "' is " + StateName(found.state);
        if (found.window) why += " (" + InspectWindow(found.window) + ")";
        if (kind == "reachable" && !Settled()) why += ", the window has not been active for long";
        return why + ", not " + kind + "; " + ProgramStatus() + "; the windows are:\n" + DescribeWindows();
    };
    mPending->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    Poll();
}

void TAgent::Input(const std::vector<std::string>& words) {
    auto arg = [&](size_t i) { return i < words.size() ? words[i] : std::string(); };
    const std::string what = arg(1);
    bool done = false;
    if (what == "move") done = mInput.Move(ToInt(arg(2)), ToInt(arg(3)));
    if (what == "button") done = mInput.Button(arg(2), arg(3) == "down");
    if (what == "wheel") done = mInput.Wheel(ToInt(arg(2)));
    if (what == "key") done = mInput.Key(Unescape(arg(2)), arg(3) == "down");
    if (what == "type") done = mInput.Type(Unescape(arg(2)));
    Finish(done ? "ok" : "fail " + Escape("input '" + what + "' could not be given"));
}

std::string TAgent::RunScript(const std::string& code) {
    TWindowManager* manager = TWindowManager::GetInstance();
    TWindowScript* script = manager ? manager->GetWindowScript() : nullptr;
    if (!script || !script->GetState()) return "fail " + Escape("no window script");
    lua_State* owner = script->GetState();
    // A thread of its own: the script's coroutine may be waiting for a message.
    lua_State* L = lua_newthread(owner);
    std::string reply;
    if (luaL_loadbuffer(L, code.data(), code.size(), "=harness") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        const char* error = lua_tostring(L, -1);
        reply = "fail " + Escape(error ? error : "error");
    } else {
        lua_pushstring(L, "tostring");
        lua_gettable(L, LUA_GLOBALSINDEX);
        lua_insert(L, -2);
        const char* text = lua_pcall(L, 1, 1, 0) == 0 ? lua_tostring(L, -1) : nullptr;
        reply = "ok " + Escape(text ? text : "");
    }
    lua_settop(L, 0);
    lua_pop(owner, 1);
    return reply;
}

}  // namespace harness
