// The window system's own cost. BM_WindowTreeFrame draws a screen of 200 windows nested four
// deep (each fills its rectangle) through the window manager and hit-tests the pointer once,
// as every frame of a screen does; BM_SameRectanglesThroughTheRenderer clears the display,
// fills the same rectangles straight through the renderer and finds the same window by a
// plain scan: the difference is what the tree adds (BM_TreeBesideRenderer takes the two in
// turns and prints their ratio). BM_MessagesToAWaitingScript posts and delivers 10,000
// messages to the window script's coroutine waiting in the dialog library's message loop, as
// the game's screens do; BM_MessagesToTheWindowSystemsWait delivers them to a coroutine waiting
// in the window system's own wait, the delivery alone. BM_PlainCoroutineResumes resumes a bare
// coroutine as often straight through the interpreter, BM_PlainScriptResumes through the
// script host (a body that only yields); BM_MessagesBesidePlainResumes takes the two waits and
// the plain resumes in turns and prints each wait's cost in plain resumes: a delivered message
// should cost under three.

#include <benchmark/benchmark.h>

#include "BenchWindowHost.h"

#include <chrono>
#include <memory>
#include <vector>

#include "BenchDisplayHost.h"
#include "core/AppTime.h"
#include "core/TTaskList.h"
#include "graphics/TPlatform.h"
#include "graphics/TRenderer.h"
#include "os/system/Time.h"
#include "script/lua/lauxlib.h"
#include "script/lua/lualib.h"
#include "ui/TMessage.h"
#include "ui/TModalWindow.h"
#include "ui/TWindowManager.h"
#include "ui/TWindowScript.h"
#include "ui/WindowHost.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr int kGroups = 50, kDepth = 4;  // 200 windows
constexpr int kMessages = 10000;

using bench::BenchTime;
using bench::gNow;
using bench::TBenchWindowHost;

struct TFilled {
    TRect rect;  // global
    float colour[4];
};

// The rectangles of the scene: groups on a grid, each window inset in the one around it.
std::vector<TFilled> SceneRects() {
    std::vector<TFilled> rects;
    for (int g = 0; g < kGroups; ++g) {
        const int left = 20 + (g % 10) * 76, top = 40 + (g / 10) * 106;
        for (int d = 0; d < kDepth; ++d) {
            const int inset = d * 8;
            TFilled f{TRect(left + inset, top + inset, left + 70 - inset, top + 100 - inset), {}};
            f.colour[0] = (g % 5) / 4.0f;
            f.colour[1] = d / 3.0f;
            f.colour[2] = 1 - (g % 7) / 6.0f;
            f.colour[3] = 1;
            rects.push_back(f);
        }
    }
    return rects;
}

class TFillWindow : public TWindow {
public:
    explicit TFillWindow(const float colour[4]) {
        for (int i = 0; i < 4; ++i) mColour[i] = colour[i];
    }
    void Draw() override {
        TBegin2dScope scope;
        TRenderer::GetInstance()->FillRect(GetLocalRect(), mColour);
    }

private:
    float mColour[4];
};

class TDisplayScene {
public:
    TDisplayScene() {
        os::SetTimeSource(&BenchTime);
        ResetAppTime();
        SetDisplayHost(&mHost);
        mRenderer = TRenderer::GetInstance();
        TPlatform::GetInstance()->SetDisplay(kWidth, kHeight, false, true, true, false);
        mRenderer->PushClipRect(TRect(0, 0, kWidth, kHeight));
    }
    ~TDisplayScene() {
        TRenderer::Destroy();
        SetDisplayHost(nullptr);
        os::SetTimeSource(nullptr);
    }
    // False, with the benchmark marked as skipped, when the display could not be made.
    bool ReadyFor(benchmark::State& state) const {
        if (TPlatform::GetInstance()->IsDeviceReady()) return true;
        state.SkipWithError("no display");
        return false;
    }
    TRenderer& Renderer() { return *mRenderer; }

private:
    bench::TBenchHost mHost{kWidth, kHeight};
    TRenderer* mRenderer = nullptr;
};

TEvent MouseMove(int frame) {
    TEvent event;
    event.type = kEventMouseMove;
    event.x = 25 + (frame * 37) % 750;
    event.y = 45 + (frame * 53) % 520;
    return event;
}

// The screen of 200 windows under a window manager of its own.
std::unique_ptr<TWindowManager> MakeWindowTree(TBenchWindowHost& host) {
    auto manager = std::make_unique<TWindowManager>(host);
    auto* screen = new TScreen;
    manager->SetRootWindow(screen);
    screen->SetSize(kWidth, kHeight);
    const std::vector<TFilled> rects = SceneRects();
    for (int g = 0; g < kGroups; ++g) {
        TWindow* parent = screen;
        for (int d = 0; d < kDepth; ++d) {
            const TFilled& f = rects[static_cast<size_t>(g * kDepth + d)];
            auto* window = new TFillWindow(f.colour);
            const TRect outer = parent->GetGlobalRect();
            window->SetPosition(f.rect.left - outer.left, f.rect.top - outer.top);
            window->SetSize(f.rect.right - f.rect.left, f.rect.bottom - f.rect.top);
            parent->AddChild(window, false);
            parent = window;
        }
    }
    return manager;
}

void DrawTreeFrame(TWindowManager& manager, int frame) {
    gNow += TWindowManager::kFrameIntervalMs;
    manager.HandleEvent(MouseMove(frame));
    manager.Invalidate();
    manager.Draw();
}

// The same frame without the tree: a plain scan finds the window under the pointer, and the
// rectangles are filled straight through the renderer.
void DrawReferenceFrame(TRenderer& renderer, const std::vector<TFilled>& rects, int frame) {
    static const float kClear[4] = {0, 0, 0, 0};
    const TEvent move = MouseMove(frame);
    // The deepest rectangle under the pointer: the last one drawn that holds it.
    int found = 0;
    for (auto it = rects.rbegin(); it != rects.rend(); ++it) {
        const TRect& r = it->rect;
        if (r.left <= move.x && move.x < r.right && r.top <= move.y && move.y < r.bottom) {
            ++found;
            break;
        }
    }
    benchmark::DoNotOptimize(found);
    if (!renderer.BeginDraw(true)) return;
    {
        TBegin2dScope scope;
        renderer.FillRect(TRect(0, 0, kWidth, kHeight), kClear);
        for (const TFilled& f : rects) renderer.FillRect(f.rect, f.colour);
    }
    renderer.EndDraw(true);
}

void BM_WindowTreeFrame(benchmark::State& state) {
    TDisplayScene scene;
    if (!scene.ReadyFor(state)) return;
    TBenchWindowHost host;
    std::unique_ptr<TWindowManager> manager = MakeWindowTree(host);
    int frame = 0;
    for (auto _ : state) DrawTreeFrame(*manager, frame++);
    manager.reset();
}
BENCHMARK(BM_WindowTreeFrame)->Unit(benchmark::kMicrosecond);

void BM_SameRectanglesThroughTheRenderer(benchmark::State& state) {
    TDisplayScene scene;
    if (!scene.ReadyFor(state)) return;
    const std::vector<TFilled> rects = SceneRects();
    int frame = 0;
    for (auto _ : state) DrawReferenceFrame(scene.Renderer(), rects, frame++);
}
BENCHMARK(BM_SameRectanglesThroughTheRenderer)->Unit(benchmark::kMicrosecond);

// The two frames taken in turns, so that a busy machine slows both alike: the ratio is the
// figure the goal is read from.
void BM_TreeBesideRenderer(benchmark::State& state) {
    TDisplayScene scene;
    if (!scene.ReadyFor(state)) return;
    TBenchWindowHost host;
    std::unique_ptr<TWindowManager> manager = MakeWindowTree(host);
    const std::vector<TFilled> rects = SceneRects();
    using Clock = std::chrono::steady_clock;
    Clock::duration tree{}, plain{};
    int frame = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        DrawTreeFrame(*manager, frame);
        const Clock::time_point middle = Clock::now();
        DrawReferenceFrame(scene.Renderer(), rects, frame++);
        tree += middle - start;
        plain += Clock::now() - middle;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["tree_us"] = std::chrono::duration<double, std::micro>(tree).count() / frames;
    state.counters["renderer_us"] = std::chrono::duration<double, std::micro>(plain).count() / frames;
    state.counters["ratio"] = std::chrono::duration<double>(tree) / std::chrono::duration<double>(plain);
    manager.reset();
}
BENCHMARK(BM_TreeBesideRenderer)->Unit(benchmark::kMicrosecond);

// A script waiting for messages under a window manager of its own.
class TMessageScene {
public:
    explicit TMessageScene(const char* loop) {
        os::SetTimeSource(&BenchTime);
        ResetAppTime();
        mManager = std::make_unique<TWindowManager>(mHost);
        mManager->SetRootWindow(new TScreen);
        auto* script = new TWindowScript();
        mManager->SetWindowScript(script);
        script->DoLuaString(loop);
    }
    ~TMessageScene() {
        mManager.reset();
        os::SetTimeSource(nullptr);
    }
    TMessageScene(const TMessageScene&) = delete;
    TMessageScene& operator=(const TMessageScene&) = delete;

    // Posts and delivers the messages one by one, as buttons pressed between two events do.
    void Deliver(int messages) {
        for (int i = 0; i < messages; ++i) {
            mManager->PostMessage(new TMessage(kButtonPress, mName, nullptr));
            mManager->ProcessMessages();
        }
    }

private:
    TBenchWindowHost mHost;
    std::unique_ptr<TWindowManager> mManager;
    // A button posts its own name: the message shares the text.
    const TString mName{"button"};
};

// The game's screens wait through the dialog library, whose wrapper also looks at its queues
// of messages and commands; the window system's own wait is the delivery alone.
constexpr char kLibraryLoop[] = "return function() while true do local m = WaitForMessage(); seen = m.type end end";
constexpr char kDirectLoop[] = "return function() while true do seen = HandleGetMessage() end end";

void BM_MessagesToAWaitingScript(benchmark::State& state) {
    TMessageScene scene(kLibraryLoop);
    for (auto _ : state) scene.Deliver(kMessages);
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_MessagesToAWaitingScript)->Unit(benchmark::kMillisecond);

void BM_MessagesToTheWindowSystemsWait(benchmark::State& state) {
    TMessageScene scene(kDirectLoop);
    for (auto _ : state) scene.Deliver(kMessages);
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_MessagesToTheWindowSystemsWait)->Unit(benchmark::kMillisecond);

// A bare coroutine that only yields, resumed straight through the interpreter.
class TPlainCoroutine {
public:
    TPlainCoroutine() : mState(lua_open()) {
        luaopen_base(mState);
        mThread = lua_newthread(mState);
        luaL_loadbuffer(mThread, "while true do coroutine.yield() end", 35, "loop");
        lua_resume(mThread, 0);
    }
    ~TPlainCoroutine() { lua_close(mState); }
    TPlainCoroutine(const TPlainCoroutine&) = delete;
    TPlainCoroutine& operator=(const TPlainCoroutine&) = delete;
    void Resume(int times) {
        for (int i = 0; i < times; ++i) lua_resume(mThread, 0);
    }

private:
    lua_State* mState;
    lua_State* mThread = nullptr;
};

// The two waits and the plain resumes taken in turns, so that a busy machine slows all three
// alike: the ratios are the figures the goal is read from. Only one window manager may live at
// a time, so each wait gets a fresh scene, made and warmed up outside the measured time.
void BM_MessagesBesidePlainResumes(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    constexpr int kWarmUp = 2000;
    TPlainCoroutine plain;
    Clock::duration library{}, direct{}, resumes{};
    auto deliver = [](const char* loop, Clock::duration& total) {
        TMessageScene scene(loop);
        scene.Deliver(kWarmUp);
        const Clock::time_point start = Clock::now();
        scene.Deliver(kMessages);
        total += Clock::now() - start;
    };
    for (auto _ : state) {
        deliver(kLibraryLoop, library);
        deliver(kDirectLoop, direct);
        const Clock::time_point start = Clock::now();
        plain.Resume(kMessages);
        resumes += Clock::now() - start;
    }
    const double count = static_cast<double>(state.iterations()) * kMessages;
    auto ns = [count](Clock::duration d) { return std::chrono::duration<double, std::nano>(d).count() / count; };
    state.counters["library_ns"] = ns(library);
    state.counters["direct_ns"] = ns(direct);
    state.counters["resume_ns"] = ns(resumes);
    state.counters["library_resumes"] = ns(library) / ns(resumes);
    state.counters["direct_resumes"] = ns(direct) / ns(resumes);
}
BENCHMARK(BM_MessagesBesidePlainResumes)->Unit(benchmark::kMillisecond);

void BM_PlainCoroutineResumes(benchmark::State& state) {
    TPlainCoroutine plain;
    for (auto _ : state) plain.Resume(kMessages);
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_PlainCoroutineResumes)->Unit(benchmark::kMillisecond);

void BM_PlainScriptResumes(benchmark::State& state) {
    TScript script;
    script.DoLuaString("return function() while true do coroutine.yield() end end");
    for (auto _ : state) {
        for (int i = 0; i < kMessages; ++i) script.Resume(0);
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_PlainScriptResumes)->Unit(benchmark::kMillisecond);

}  // namespace
