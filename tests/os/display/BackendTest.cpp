/*
 * Checks how finished frames leave the display code: as PNG files, through the memory backend and
 * through an SDL window. The PNG tests write and read real files in the temporary folder and
 * remove them again. The backend tests present a frame first and then ask where a window point
 * falls in it, because the mapping depends on the size of the frame last shown. The SDL tests
 * share a fixture with a hidden window and are skipped where SDL cannot provide one; one of them
 * compares the window's pixels with a picture drawn by SDL's software renderer.
 */
#include "DisplayTestSupport.h"

#include "os/display/FramePlacement.h"

#include <SDL.h>

#include <filesystem>
#include <fstream>

namespace displaytest {
namespace {

namespace fs = std::filesystem;

// The process id keeps test runs going on at the same time out of each other's files. Within one
// process the same name gives the same path again, so tests remove what they create.
fs::path TempPath(const std::string& name) {
    return fs::temp_directory_path() / ("tessavale-display-" + std::to_string(::getpid()) + "-" + name);
}

TEST(PngFileTest, WriteThenReadKeepsEveryChannel) {
    // Low alpha values with colour beside them, such as 0x01020304, show whether colour survives
    // on its own: multiplied by its alpha of 1/255, that colour would be rounded away to zero.
    const std::vector<uint32_t> pixels = {0x00000000, 0x80FF0000, 0xFF00FF00, 0x7F0000FF, 0xFFFFFFFF, 0x01020304};
    // Rows two words wider than the picture, as surfaces store them.
    std::vector<uint32_t> padded(3 * 4, 0xDEADBEEF);
    // A stored row is four words, 16 bytes: three pixels and one word left as 0xDEADBEEF. Row 1
    // therefore starts at word 4, and a writer that ignored the pitch of 16 would put the filler
    // into the picture.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) padded[y * 4 + x] = pixels[y * 3 + x];
    const fs::path path = TempPath("roundtrip.png");
    ASSERT_TRUE(os::WritePng(path.string(), padded.data(), 3, 2, 16));
    // A finished write must leave no .tmp file beside the picture.
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
    os::TPngImage image;
    ASSERT_TRUE(os::ReadPng(path.string(), image));
    EXPECT_EQ(image.mWidth, 3);
    EXPECT_EQ(image.mHeight, 2);
    EXPECT_EQ(image.mPixels, pixels);
    fs::remove(path);
}

// Damage of different kinds must make ReadPng return false and fill in the error text, not hand
// back a partial picture as a success. The damaged files are made from a good one that is written
// first.
TEST(PngFileTest, DamagedOrMissingFilesAreRefused) {
    const std::vector<uint32_t> pixels(16 * 16, 0xFF336699);
    const fs::path good = TempPath("good.png");
    ASSERT_TRUE(os::WritePng(good.string(), pixels.data(), 16, 16, 64));
    std::string bytes;
    {
        // The inner block closes the file before the test goes on to use its bytes and finally
        // remove it.
        std::ifstream in(good, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct TCase {
        const char* name;
        std::string content;
    };
    // XOR with a nonzero value is certain to change the byte. The length and the start of the file
    // stay as they were, so only a check of the content, such as PNG's checksum for each chunk,
    // can notice it.
    std::string flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x55;
    const TCase cases[] = {
        {"empty", ""}, {"not png", "hello world, not a picture"}, {"cut", bytes.substr(0, 60)}, {"flipped", flipped}};
    for (const TCase& c : cases) {
        const fs::path path = TempPath("bad.png");
        // The stream is a temporary, closed at the end of this statement, so the content is in the
        // file before ReadPng opens it.
        std::ofstream(path, std::ios::binary) << c.content;
        os::TPngImage image;
        std::string error;
        EXPECT_FALSE(os::ReadPng(path.string(), image, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        fs::remove(path);
    }
    os::TPngImage image;
    EXPECT_FALSE(os::ReadPng(TempPath("missing.png").string(), image));
    // A width of zero is refused even though the path is writable, and below, a missing folder
    // makes the write fail instead of being created.
    EXPECT_FALSE(os::WritePng(good.string(), pixels.data(), 0, 16, 64));
    EXPECT_FALSE(os::WritePng(TempPath("no-folder/x.png").string(), pixels.data(), 16, 16, 64));
    fs::remove(good);
}

TEST(MemoryBackendTest, SavesTheLastFrameAsPng) {
    TMemoryBackend backend;
    // Before the first Present there is no frame to save, and the call has to say so.
    EXPECT_FALSE(backend.SaveLastFrame(TempPath("none.png").string()));
    const uint32_t frame[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
    backend.Present(frame, 2, 2, 8);
    const fs::path path = TempPath("frame.png");
    ASSERT_TRUE(backend.SaveLastFrame(path.string()));
    os::TPngImage image;
    ASSERT_TRUE(os::ReadPng(path.string(), image));
    // Frames are opaque whatever the alpha byte of the surface held.
    EXPECT_EQ(image.mPixels, (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
    fs::remove(path);
}

// An 800 x 600 frame in full screen over desktops of other shapes: scaled to the desktop's
// height or width, centred, and the pointer mapped back onto the pixel it shows (outside the
// frame on the bars). A window shows the frame pixel for pixel.
TEST(MemoryBackendTest, FullScreenPlacesTheFrameOnTheDesktopAndMapsThePointerBack) {
    struct TCase {
        int32_t desktopWidth, desktopHeight;
        TFramePlacement placement;
        int32_t windowX, windowY, frameX, frameY;
    };
    const TCase cases[] = {
        {800, 600, {0, 0, 800, 600}, 799, 599, 799, 599},
        {1024, 768, {0, 0, 1024, 768}, 287, 579, 224, 452},
        {1024, 768, {0, 0, 1024, 768}, 1023, 767, 799, 599},
        {1280, 1024, {0, 32, 1280, 960}, 640, 32, 400, 0},
        {1280, 1024, {0, 32, 1280, 960}, 640, 31, 400, -1},  // the bar above
        {1280, 1024, {0, 32, 1280, 960}, 1279, 991, 799, 599},
        {1280, 1024, {0, 32, 1280, 960}, 10, 992, 6, 600},  // the bar below
        {1920, 1080, {240, 0, 1440, 1080}, 240, 0, 0, 0},
        {1920, 1080, {240, 0, 1440, 1080}, 239, 540, -1, 300},  // the bar on the left
        {1920, 1080, {240, 0, 1440, 1080}, 1679, 1079, 799, 599},
    };
    const std::vector<uint32_t> frame(800 * 600, 0xFF102030);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.desktopWidth) + "x" + std::to_string(c.desktopHeight) + " at " +
                     std::to_string(c.windowX) + "," + std::to_string(c.windowY));
        // The smaller of the two scales wins. For 1280 x 1024 they are 1.6 and about 1.71, so the
        // frame becomes 1280 x 960 and the 64 rows left over are split into bars of 32.
        const TFramePlacement placement = PlaceFrame(800, 600, c.desktopWidth, c.desktopHeight);
        EXPECT_EQ(placement.left, c.placement.left);
        EXPECT_EQ(placement.top, c.placement.top);
        EXPECT_EQ(placement.width, c.placement.width);
        EXPECT_EQ(placement.height, c.placement.height);
        TMemoryBackend backend(c.desktopWidth, c.desktopHeight);
        backend.Present(frame.data(), 800, 600, 800 * 4);
        int32_t x = 0, y = 0;
        // Until full screen is switched on, the same point must come back unchanged, whatever the
        // desktop's size.
        backend.WindowToFrame(c.windowX, c.windowY, x, y);
        EXPECT_EQ(x, c.windowX);
        EXPECT_EQ(y, c.windowY);
        backend.SetFullScreen(true);
        // The mapping takes off the bar, divides by the scale and rounds down: (287 / 1.28, 579 /
        // 1.28) gives (224, 452). Rounding toward zero would be wrong on the bars: (31 - 32) / 1.6
        // is -0.625 and must become -1, since 0 would lie inside the frame.
        backend.WindowToFrame(c.windowX, c.windowY, x, y);
        EXPECT_EQ(x, c.frameX);
        EXPECT_EQ(y, c.frameY);
    }
    // Nothing to place: the point stays as it is.
    const TFramePlacement none = PlaceFrame(0, 0, 1024, 768);
    int32_t x = 0, y = 0;
    // A frame without size has no scale to divide by. The outputs start at 0, so 5 and 7 show that
    // the point was really copied.
    none.AreaToFrame(5, 7, 0, 0, x, y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 7);
}

// Gives each test a hidden 800 x 600 window. A skip in SetUp leaves out the test's body, but
// googletest still runs TearDown, which is why mWindow starts as null and is checked before it is
// destroyed. The window has to go before the video subsystem does.
class TSdlBackendTest : public ::testing::Test {
public:
    void SetUp() override {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
        mWindow = SDL_CreateWindow("display test", 0, 0, 800, 600, SDL_WINDOW_HIDDEN);
        if (!mWindow) GTEST_SKIP() << SDL_GetError();
    }
    void TearDown() override {
        if (mWindow) SDL_DestroyWindow(mWindow);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SDL_Window* mWindow = nullptr;
};

TEST_F(TSdlBackendTest, FramesAreScaledToFitAndTheMouseMapsBack) {
    auto backend = std::make_shared<TSdlBackend>(mWindow);
    int32_t w, h;
    backend->GetWindowSize(w, h);
    ASSERT_EQ(w, 800);
    ASSERT_EQ(h, 600);
    EXPECT_GT(backend->GetDesktop().mWidth, 0);
    struct TCase {
        int32_t frameWidth, frameHeight, windowX, windowY, frameX, frameY;
    };
    const TCase cases[] = {
        {400, 300, 100, 100, 50, 50},                                // scaled by 2
        {400, 200, 0, 100, 0, 0},                                    // letterboxed: bars of 100 above and below
        {400, 200, 799, 499, 399, 199}, {400, 200, 10, 50, 5, -25},  // in the bar: outside the frame
        {800, 600, 123, 456, 123, 456},
    };
    for (const TCase& c : cases) {
        std::vector<uint32_t> frame(static_cast<size_t>(c.frameWidth) * c.frameHeight, 0xFF204080);
        backend->Present(frame.data(), c.frameWidth, c.frameHeight, c.frameWidth * 4);
        int32_t fx, fy;
        // The mapping follows the frame just presented, so one backend serves all the cases. A 400
        // x 200 frame is doubled to 800 x 400 with bars of 100: window row 499 gives (499 - 100) /
        // 2 = 199, the last row, and row 50 gives -25.
        backend->WindowToFrame(c.windowX, c.windowY, fx, fy);
        EXPECT_EQ(fx, c.frameX) << c.frameWidth << "x" << c.frameHeight << " " << c.windowX;
        EXPECT_EQ(fy, c.frameY) << c.frameWidth << "x" << c.frameHeight << " " << c.windowY;
    }
}

// What SDL's software renderer shows for a frame sent through a streaming texture over a
// cleared target of the window surface's size and format: the general path out.
std::vector<uint32_t> RendererPicture(const std::vector<uint32_t>& frame, int32_t width, int32_t height,
                                      const SDL_Surface& window) {
    // Each object is created only if the one before it exists. If any of them fails, the result is
    // an empty vector, which the caller recognises by its size.
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, window.w, window.h, 32, window.format->format);
    SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    SDL_Texture* texture =
        renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height)
                 : nullptr;
    std::vector<uint32_t> pixels;
    if (texture) {
        SDL_UpdateTexture(texture, nullptr, frame.data(), width * 4);
        const TFramePlacement place = PlaceFrame(width, height, window.w, window.h);
        const SDL_Rect dest{place.left, place.top, place.width, place.height};
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        // Fills the whole target with black first, so the bars around a letterboxed frame have a
        // defined colour to compare.
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, &dest);
        // SDL may queue drawing commands; presenting carries them out, so the target's pixels are
        // read only after this.
        SDL_RenderPresent(renderer);
        for (int y = 0; y < target->h; ++y) {
            // The pitch counts bytes and may exceed the width, so rows are found by byte offset
            // and only the visible pixels are copied.
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(target->pixels) +
                                                                static_cast<ptrdiff_t>(y) * target->pitch);
            pixels.insert(pixels.end(), row, row + target->w);
        }
    }
    // Taken down in reverse order: destroying the renderer would also free its textures, and the
    // renderer draws into the target.
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (target) SDL_FreeSurface(target);
    return pixels;
}

// Where the window's own surface takes the frames (no GL: the dummy driver, an X server
// without direct rendering), each frame must look as SDL's software renderer would show it:
// at its own size, scaled up and down, letterboxed either way, in windows of every shape.
TEST_F(TSdlBackendTest, FramesInTheWindowSurfaceLookAsTheSoftwareRendererShowsThem) {
    auto backend = std::make_shared<TSdlBackend>(mWindow);
    struct TCase {
        int32_t windowWidth, windowHeight, frameWidth, frameHeight;
    };
    const TCase cases[] = {
        {800, 600, 800, 600}, {1024, 768, 800, 600}, {800, 600, 400, 300}, {800, 600, 400, 200}, {800, 600, 333, 257},
        {640, 480, 800, 600}, {1000, 600, 800, 600}, {800, 900, 800, 600}, {801, 601, 800, 600},
    };
    for (const TCase& c : cases) {
        SDL_SetWindowSize(mWindow, c.windowWidth, c.windowHeight);
        // The multiplier used below is odd, so modulo 2^32 no two indices give the same pixel
        // value.
        std::vector<uint32_t> frame(static_cast<size_t>(c.frameWidth) * c.frameHeight);
        // Every pixel its own, alpha included, so a pixel taken from the wrong place shows.
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint32_t>(i * 2654435761u);
        backend->Present(frame.data(), c.frameWidth, c.frameHeight, c.frameWidth * 4);
        // Fetched anew for each case because SDL discards the window surface when the window is
        // resized. It belongs to the window and must not be freed here.
        SDL_Surface* shown = SDL_GetWindowSurface(mWindow);
        ASSERT_NE(shown, nullptr) << SDL_GetError();
        ASSERT_EQ(shown->w, c.windowWidth);
        // The dummy driver's surface has the layout of an X server's 24-bit screen.
        ASSERT_EQ(shown->format->format, SDL_PIXELFORMAT_RGB888);
        const std::vector<uint32_t> expected = RendererPicture(frame, c.frameWidth, c.frameHeight, *shown);
        // Catches an empty picture from the helper and keeps the index into expected within range
        // in the loops below.
        ASSERT_EQ(expected.size(), static_cast<size_t>(shown->w) * shown->h);
        // The surface's fourth byte carries no colour, so differences there are masked out.
        const uint32_t shownBits = shown->format->Rmask | shown->format->Gmask | shown->format->Bmask;
        int32_t wrong = 0, firstX = -1, firstY = -1;
        for (int y = 0; y < shown->h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(shown->pixels) +
                                                                static_cast<ptrdiff_t>(y) * shown->pitch);
            for (int x = 0; x < shown->w; ++x) {
                if (((row[x] ^ expected[static_cast<size_t>(y) * shown->w + x]) & shownBits) == 0) continue;
                // Counts every differing pixel but remembers only the first position, so a failure
                // gives one message instead of thousands.
                if (wrong++ == 0) firstX = x, firstY = y;
            }
        }
        EXPECT_EQ(wrong, 0) << c.frameWidth << "x" << c.frameHeight << " in " << c.windowWidth << "x" << c.windowHeight
                            << ", first at " << firstX << "," << firstY;
    }
}

// Runs the display objects on the SDL backend in place of the memory one. The primary surface is
// described by its caps alone, so its width of 800 has to come from the window, and with frame and
// window the same size the pointer maps one to one.
TEST_F(TSdlBackendTest, DisplayObjectsPresentThroughTheWindow) {
    TDisplaySystem system(std::make_shared<TSdlBackend>(mWindow));
    std::shared_ptr<TDirectDraw> dd;
    ASSERT_EQ(system.CreateDirectDraw(0, dd), kDisplayOk);
    ASSERT_EQ(dd->SetCooperativeLevel(kCoopNormal), kDisplayOk);
    TSurfaceDesc desc;
    desc.mFlags = kSdCaps;
    desc.mCaps.mCaps = kCapsPrimarySurface;
    std::shared_ptr<TSurface> primary;
    ASSERT_EQ(dd->CreateSurface(desc, primary), kDisplayOk);
    TSurfaceDesc d;
    primary->GetSurfaceDesc(d);
    EXPECT_EQ(d.mWidth, 800);
    TBltFx fx;
    fx.mFillColor = 0xFF00FF00u;
    EXPECT_EQ(primary->Blt(nullptr, nullptr, nullptr, kBltColorFill, &fx), kDisplayOk);
    int32_t fxPos, fyPos;
    system.WindowToFrame(400, 300, fxPos, fyPos);
    EXPECT_EQ(fxPos, 400);
    EXPECT_EQ(fyPos, 300);
}

}  // namespace
}  // namespace displaytest
