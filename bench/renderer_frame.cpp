// One full 800x600 game frame drawn through the renderer facade: an opaque background and 200
// alpha-blended, bilinear-filtered, scaled and rotated 64x64 sprites, built as textured quads
// the way the engine's textures draw them. bench_display_frame times the same scene on the raw
// device; the difference is the facade's cost. BM_RendererFramePresented adds the present
// (the copy onto the window's surface).

#include "BenchRendererScene.h"
#include "graphics/TPlatform.h"
#include "graphics/TRenderer.h"
#include "os/display/Display.h"

#include <benchmark/benchmark.h>

#include "BenchScene.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace benchscene;

// The display and the scene together.
struct TRendererFrame {
    TBenchDisplay display;
    TSpriteFrame scene;
    bool Ready() const { return display.Ready() && scene.Ready(); }
    void Draw(bool present) { scene.Draw(present); }
};

void BM_RendererFrame(benchmark::State& state) {
    TRendererFrame frame;
    if (!frame.Ready()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) frame.Draw(false);
}
BENCHMARK(BM_RendererFrame)->Unit(benchmark::kMillisecond);

void BM_RendererFramePresented(benchmark::State& state) {
    TRendererFrame frame;
    if (!frame.Ready()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) frame.Draw(true);
}
BENCHMARK(BM_RendererFramePresented)->Unit(benchmark::kMillisecond);

}  // namespace
