// The release program played as a person plays it, measured by the end-to-end harness: the
// time from the process's start to its first drawn frame and to the first frame of the menu,
// the resident memory at its peak during a game, the processor time per second of play
// (frames and sound together) and the times between frames and of drawing them in play.
// Goals: the first frame within 300 ms, under 100 MB resident, under a quarter of one core in
// play. The machine's cores and load are printed beside the figures: on a shared machine
// they move with the load.
//
// Run on SDL's dummy drivers (the first start's full screen kept: the frame scaled to the
// dummy desktop), and on Xvfb through the X server when one can start (in a window, the frame
// at its own size). Neither has GL on graphics hardware, so on both the frames go into the
// window's own surface.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "BoardPlayer.h"
#include "Process.h"
#include "TGameInstall.h"
#include "TGameSession.h"
#include "TPlayer.h"

namespace {

namespace fs = std::filesystem;

// How long the game is played for its figures.
constexpr auto kPlayTime = std::chrono::seconds(20);
// The player looks at the board about four times a second, as a person does. Each look reads
// a frame back, which the program pays for; between looks the player leaves the program alone
// (a wait for frames would ask for them, and so would make the program draw more).
constexpr auto kBetweenLooks = std::chrono::milliseconds(250);

// A "name=value" word of a reply, as a number; 0 when absent.
double Field(const harness::TReply& reply, const std::string& name) {
    for (const std::string& word : reply.words) {
        if (word.rfind(name + "=", 0) == 0) return std::atof(word.c_str() + name.size() + 1);
    }
    return 0;
}

double LoadAverage() {
    std::ifstream loadavg("/proc/loadavg");
    double oneMinute = 0;
    loadavg >> oneMinute;
    return oneMinute;
}

// A folder of its own for each run, gone afterwards.
class TScratchFolder {
public:
    TScratchFolder() {
        std::string pattern = (fs::temp_directory_path() / "tessavale-play-XXXXXX").string();
        if (mkdtemp(pattern.data())) mPath = pattern;
    }
    ~TScratchFolder() {
        std::error_code ignored;
        if (!mPath.empty()) fs::remove_all(mPath, ignored);
    }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

struct TFigures {
    double firstFrameMs = 0;
    double menuMs = 0;
    double peakMegabytes = 0;
    double cpuPercent = 0;
    double frames = 0;
    double interval50Ms = 0, interval99Ms = 0;
    double draw50Ms = 0, draw99Ms = 0;
};

class TMeasuredRun {
public:
    explicit TMeasuredRun(std::string xDisplay) : mInstall(mFolder.Path() + "/run"), mDisplay(std::move(xDisplay)) {}

    // False with the reason in Error().
    bool Measure(TFigures& figures) {
        if (mFolder.Path().empty()) return Fail("no scratch folder");
        return FirstStart(figures) && PlayedStart(figures);
    }
    const std::string& Error() const { return mError; }

private:
    bool Start(const std::string& watched) {
        std::string why;
        harness::TSessionOptions options;
        options.xDisplay = mDisplay;
        options.watchedWindow = watched;
        mSession = std::make_unique<harness::TGameSession>();
        if (!mInstall.Prepare(&why) || !mSession->Start(mInstall, options, &why)) return Fail(why);
        mPlayer = std::make_unique<harness::TPlayer>(*mSession);
        return true;
    }
    // Milliseconds from the process's start to the first frame of the watched window.
    bool FirstFrame(double& ms) {
        // The window may be up before a frame that shows it.
        if (!Play(mPlayer->Frames(1))) return false;
        const harness::TReply first = mSession->Ask("first");
        if (!first.ok) return Fail(first.text);
        const uint64_t shown = std::strtoull(first.Word(0).c_str(), nullptr, 10);
        if (shown < mSession->StartedAt()) return Fail("no frame showed the window");
        ms = static_cast<double>(shown - mSession->StartedAt()) / 1e6;
        return true;
    }
    bool Quit() {
        if (!Play(mPlayer->Click("quit"))) return false;
        if (mSession->WaitForExit(std::chrono::seconds(30)) != std::optional<int>(0))
            return Fail("the program did not end well: " + mSession->Output());
        return true;
    }

    // The first start of a new install: the first frame it draws (the splash), then a player.
    bool FirstStart(TFigures& figures) {
        if (!Start("") || !Play(mPlayer->WaitFor("splashimage", 30000)) || !FirstFrame(figures.firstFrameMs))
            return false;
        // Without a window manager the X server's full screen covers only part of the screen:
        // the player makes it a window, and the key ends the splash as any does.
        if (!Play(mDisplay.empty() ? mPlayer->Click("splashimage") : mPlayer->Press("alt+Return"))) return false;
        return Play(mPlayer->WaitFor("newname")) && Play(mPlayer->Type("Anna")) && Play(mPlayer->Click("play")) &&
               Play(mPlayer->WaitFor("newgame")) && Quit();
    }

    // The next start: the splash passed by a key as soon as it shows, then a game played.
    bool PlayedStart(TFigures& figures) {
        if (!Start("newgame") || !Play(mPlayer->WaitFor("splashimage", 30000)) || !Play(mPlayer->Press("space")) ||
            !Play(mPlayer->WaitFor("newgame")) || !FirstFrame(figures.menuMs))
            return false;
        if (!Play(mPlayer->Click("newgame")) || !Play(mPlayer->Click("start")) ||
            !Play(mPlayer->WaitFor("class:TGame")))
            return false;
        harness::TBlockLooks looks;
        std::string why;
        if (!looks.Load(harness::TGameInstall::BuildFolder() + "/assets", &why)) return Fail(why);

        const harness::TReply reset = mSession->Ask("stats reset");
        const harness::TReply before = mSession->Ask("usage");
        if (!reset.ok || !before.ok) return Fail(reset.text + before.text);
        const auto began = std::chrono::steady_clock::now();
        harness::TBoardPlayer board(*mPlayer, looks);
        const bool played = board.PlayUntil(
            harness::TPlayStyle::kClear,
            [&] {
                std::this_thread::sleep_for(kBetweenLooks);
                return std::chrono::steady_clock::now() - began > kPlayTime || !mPlayer->IsShown("class:TGame");
            },
            static_cast<int>(std::chrono::milliseconds(kPlayTime).count()) + 30000);
        if (!played) return Fail(board.Error());
        const harness::TReply after = mSession->Ask("usage");
        const harness::TReply frames = mSession->Ask("stats");
        if (!after.ok || !frames.ok) return Fail(after.text + frames.text);

        const double cpuMicroseconds =
            Field(after, "user") + Field(after, "system") - Field(before, "user") - Field(before, "system");
        const double wallMicroseconds = (Field(after, "now") - Field(before, "now")) / 1000;
        figures.cpuPercent = wallMicroseconds > 0 ? 100 * cpuMicroseconds / wallMicroseconds : 0;
        figures.peakMegabytes = Field(after, "peak") / 1024;
        figures.frames = Field(frames, "frames");
        figures.interval50Ms = Field(frames, "interval50") / 1000;
        figures.interval99Ms = Field(frames, "interval99") / 1000;
        figures.draw50Ms = Field(frames, "draw50") / 1000;
        figures.draw99Ms = Field(frames, "draw99") / 1000;

        if (mPlayer->IsShown("class:TGame") && (!Play(mPlayer->Press("Escape")) || !Play(mPlayer->Click("quitgame"))))
            return false;
        return Play(mPlayer->WaitFor("newgame", 30000)) && Quit();
    }

    bool Play(bool done) { return done || Fail(mPlayer->Error()); }
    bool Fail(const std::string& why) {
        if (mError.empty()) mError = why;
        return false;
    }

    TScratchFolder mFolder;
    harness::TGameInstall mInstall;
    std::string mDisplay;
    std::unique_ptr<harness::TGameSession> mSession;
    std::unique_ptr<harness::TPlayer> mPlayer;
    std::string mError;
};

void PlayedGame(benchmark::State& state) {
    // 0: the dummy drivers; 1: Xvfb.
    const bool onXServer = state.range(0) == 1;
    std::unique_ptr<harness::TXvfb> server;
    if (onXServer) {
        server = std::make_unique<harness::TXvfb>();
        if (server->Display().empty()) {
            state.SkipWithError("Xvfb could not start");
            return;
        }
    }
    for (auto _ : state) {
        TFigures figures;
        TMeasuredRun run(onXServer ? server->Display() : std::string());
        if (!run.Measure(figures)) {
            state.SkipWithError(run.Error().c_str());
            return;
        }
        state.SetIterationTime(figures.firstFrameMs / 1000);
        state.counters["first_ms"] = figures.firstFrameMs;
        state.counters["menu_ms"] = figures.menuMs;
        state.counters["peak_MB"] = figures.peakMegabytes;
        state.counters["cpu_%"] = figures.cpuPercent;
        state.counters["frame50_ms"] = figures.interval50Ms;
        state.counters["frame99_ms"] = figures.interval99Ms;
        state.counters["draw50_ms"] = figures.draw50Ms;
        state.counters["draw99_ms"] = figures.draw99Ms;
        const long cores = sysconf(_SC_NPROCESSORS_ONLN);
        const double load = LoadAverage();
        state.counters["nproc"] = static_cast<double>(cores);
        state.counters["load1"] = load;
        std::printf(
            "%s: first frame %.0f ms (goal < 300), menu %.0f ms with the splash passed at once; in %.0f s of play: "
            "peak %.1f MB resident (goal < 100), %.1f%% of one core (goal < 25%%), %.0f frames, between frames p50 "
            "%.1f ms p99 %.1f ms, drawing p50 %.1f ms p99 %.1f ms; nproc %ld, load %.2f\n",
            onXServer ? "Xvfb" : "dummy drivers", figures.firstFrameMs, figures.menuMs,
            static_cast<double>(kPlayTime.count()), figures.peakMegabytes, figures.cpuPercent, figures.frames,
            figures.interval50Ms, figures.interval99Ms, figures.draw50Ms, figures.draw99Ms, cores, load);
    }
}

}  // namespace

BENCHMARK(PlayedGame)
    ->ArgName("display")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
