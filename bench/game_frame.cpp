// One frame of the game screen while a chain of four runs with its explosions: the game
// window's tick (the board's rules, the explosions' particles, the heads-up labels) and the
// window manager's drawing of the whole screen (background, well, blocks, particles, the
// panel and its texts), with the game's own pictures. BM_GameFrameBesideReference times it
// in the same run as the 200-sprite reference frame of the renderer benchmarks and prints
// both and their ratio: the game frame should cost less than the reference. With
// BENCH_SAVE_DIR set, BM_GameFrame first saves frames of the chain there as PNG files.

#include <benchmark/benchmark.h>

#include "BenchWindowHost.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchRendererScene.h"
#include "BoardProbe.h"
#include "assembly/FontDrawerSeam.h"
#include "core/AppTime.h"
#include "core/FileMap.h"
#include "core/RuntimeRandom.h"
#include "core/TAssetManager.h"
#include "core/TTaskList.h"
#include "graphics/TAnimatedSprite.h"
#include "graphics/TTexture.h"
#include "os/system/Paths.h"
#include "particles/ParticleRandom.h"
#include "os/system/Time.h"
#include "play/TGame.h"
#include "text/TTextLayout.h"
#include "ui/TImage.h"
#include "ui/TModalWindow.h"
#include "ui/TText.h"
#include "ui/TWindowManager.h"
#include "ui/WindowHost.h"

namespace {

using namespace benchscene;

using bench::BenchTime;
using bench::gNow;
using bench::TBenchWindowHost;

// The game screen as its script builds it, without a script: pictures, the game window and
// the heads-up labels.
class TGameScreen {
public:
    TGameScreen() : mFontDrawer(CreateFontDrawerSeam()), mManager(std::make_unique<TWindowManager>(mHost)) {
        mFontDrawer->TestRenderPath();
        TAnimatedSprite::SetTaskList(&mSpriteTasks);
        auto* screen = new TScreen;
        mManager->SetRootWindow(screen);
        screen->SetSize(kWidth, kHeight);
        Picture(*screen, "pics/screens/game.png", 0, 0);
        Picture(*screen, "pics/game/well.png", 40, 40);
        Picture(*screen, "pics/game/hud.png", 430, 40);
        mGame = new TGame;
        mGame->SetPosition(50, 50);
        mGame->SetSize(330, 500);
        screen->AddChild(mGame, false);
        const TVec4 ink(0.137f, 0.157f, 0.290f, 1), light(1, 0.969f, 0.902f, 1);
        Label(*screen, "lblscore", 460, 138, 260, 48, 34, light);
        const char* names[] = {"lbllevel", "lblconnections", "lbltime", "lblgamemode", "lblspeed"};
        for (int n = 0; n < 5; ++n) Label(*screen, names[n], 560, 206 + 62 * n, 160, 50, 22, ink);
        ArmChain();
    }
    ~TGameScreen() {
        mManager.reset();
        TAnimatedSprite::SetTaskList(nullptr);
    }
    // Every picture loaded and explosions flying: the frame is the one it claims to be.
    bool Ready() const { return mPicturesLoaded && ActiveSlots(mGame->GetBoard()) > 0; }

    // One 16 ms tick and the frame it asks for.
    void Frame() {
        gNow += TGame::kTickMs;
        TBlockManager& board = mGame->GetBoard();
        // One chain at a time: the next is set up once its explosions have all landed.
        if (board.CountChained() == 0 && board.CountFalling() == 0 && ActiveSlots(board) == 0) ArmChain();
        mSpriteTasks.RunTasks(0);
        mGame->OnTimer();
        mManager->Invalidate();
        mManager->Draw();
    }

private:
    void Picture(TWindow& parent, const char* name, int x, int y) {
        auto* image = new TImage;
        std::shared_ptr<TTexture> texture = TTexture::Get(name);
        mPicturesLoaded = mPicturesLoaded && texture;
        image->SetTexture(texture, 1.0f);
        image->SetPosition(x, y);
        parent.AddChild(image, false);
    }
    void Label(TWindow& parent, const char* name, int x, int y, int w, int h, int size, const TVec4& colour) {
        auto* text = new TText;
        text->SetName(name);
        text->SetPosition(x, y);
        text->Create("0", w, h, TTextLayout::kRight | TTextLayout::kCentreVertically, "fonts/arialbold", size, colour);
        parent.AddChild(text, false);
    }
    // A column with the chain's target at the floor, three blocks on it and a chain head
    // falling onto them; the other columns stand a few blocks high.
    void ArmChain() {
        std::vector<TBlock>& blocks = TBoardProbe::Blocks(mGame->GetBoard());
        blocks.clear();
        const int kinds[] = {4, 0, 1, 2};
        for (int row = 0; row < 4; ++row) blocks.push_back(Landed(0, row, kinds[row]));
        for (int column = 1; column < 4; ++column)
            for (int row = 0; row < 3; ++row) blocks.push_back(Landed(column, row, (row + column) % 4));
        blocks.push_back(Falling(0, 405 - 45 * 4 - 4, 5));
    }

    TBenchWindowHost mHost;
    std::unique_ptr<TFontDrawerSeam> mFontDrawer;
    TTaskList mSpriteTasks;
    std::unique_ptr<TWindowManager> mManager;
    TGame* mGame = nullptr;
    bool mPicturesLoaded = true;
};

// The explosions' particles and the game's seeds drawn from fixed seeds, so that every run
// draws the same frames: the particle generator is held for the whole benchmark, or the
// first explosion would seed it anew from a GUID.
class TFixedRandom {
public:
    TFixedRandom() {
        gRandom->Seed(1);
        RuntimeSrand(1);
    }

private:
    TParticleRandomHold mHold;
};

// The program's assets lie beside the benchmark, as beside the game.
class TAssetsBeside {
public:
    TAssetsBeside() {
        const std::string program = os::GetExecutablePath();
        std::filesystem::current_path(std::filesystem::path(program).parent_path());
        os::SetTimeSource(&BenchTime);
        ResetAppTime();
        SetAssetManager(&mAssets);
        RegisterTextureLoader();
        FileMapInit();
    }
    ~TAssetsBeside() {
        FileMapClear();
        SetAssetManager(nullptr);
        os::SetTimeSource(nullptr);
    }

private:
    TAssetManager mAssets;
};

void BM_GameFrame(benchmark::State& state) {
    TAssetsBeside assets;
    TBenchDisplay display;
    TFixedRandom random;
    TGameScreen screen;
    for (int i = 0; i < 200 && !screen.Ready(); ++i) screen.Frame();
    if (!screen.Ready()) {
        state.SkipWithError("the game's pictures are missing, or no chain runs");
        return;
    }
    // Frames a fixed number of ticks into the chain, so that two builds can be compared pixel
    // for pixel: every tenth of the next sixty.
    if (const char* dir = std::getenv("BENCH_SAVE_DIR")) {
        for (int frame = 1; frame <= 60; ++frame) {
            screen.Frame();
            if (frame % 10 == 0) display.SaveLastFrame(std::string(dir) + "/game-" + std::to_string(frame) + ".png");
        }
    }
    for (auto _ : state) screen.Frame();
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMillisecond);

void BM_GameFrameBesideReference(benchmark::State& state) {
    TAssetsBeside assets;
    TBenchDisplay display;
    TFixedRandom random;
    TGameScreen screen;
    TSpriteFrame reference;
    for (int i = 0; i < 200 && !screen.Ready(); ++i) screen.Frame();
    if (!display.Ready() || !reference.Ready() || !screen.Ready()) {
        state.SkipWithError("no display, no pictures or no chain");
        return;
    }
    using TClock = std::chrono::steady_clock;
    TClock::duration gameTime{}, referenceTime{};
    int64_t frames = 0;
    for (auto _ : state) {
        const auto t0 = TClock::now();
        screen.Frame();
        const auto t1 = TClock::now();
        reference.Draw(true);
        const auto t2 = TClock::now();
        gameTime += t1 - t0;
        referenceTime += t2 - t1;
        ++frames;
    }
    const double gameMs = std::chrono::duration<double, std::milli>(gameTime).count() / double(frames);
    const double referenceMs = std::chrono::duration<double, std::milli>(referenceTime).count() / double(frames);
    state.counters["game_ms"] = gameMs;
    state.counters["reference_ms"] = referenceMs;
    state.counters["game/reference"] = gameMs / referenceMs;
}
BENCHMARK(BM_GameFrameBesideReference)->Unit(benchmark::kMillisecond);

}  // namespace
