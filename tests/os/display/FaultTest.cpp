/*
 * Drives the display layer into its failure states and checks the result codes, the way back to
 * working order, and what reaches the screen. The tests share one pattern: mSystem injects the
 * condition, calls through mDirectDraw, mDevice or a surface meet it, and mBackend tells what was
 * presented and how often. Some conditions are switched on a running display; others are fault
 * settings handed to Open, so that the display is set up under them. Recovery has an order: the
 * screen must be available again before surfaces can be restored, and pixels must be redrawn after
 * that.
 */
#include "DisplayTestSupport.h"

#include <algorithm>
#include <thread>

namespace displaytest {
namespace {

using TFaultFixture = TDisplayFixture;

// The primary surface of an 8x8 window; null when it cannot be made.
std::shared_ptr<TSurface> WindowPrimary(TDisplayFixture& fixture) {
    // The descriptor below carries caps and no size, so the window has to have its size before the
    // primary is made.
    fixture.mBackend->SetWindowSize(8, 8);
    TSurfaceDesc desc;
    desc.mFlags = kSdCaps;
    desc.mCaps.mCaps = kCapsPrimarySurface;
    std::shared_ptr<TSurface> primary;
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function with a
    // return value. The failure is recorded and the caller must test the pointer before using it.
    EXPECT_EQ(fixture.mDirectDraw->CreateSurface(desc, primary), kDisplayOk);
    return primary;
}

TEST_F(TFaultFixture, LostSurfacesRefuseWorkUntilRestored) {
    auto texture = MakeSurface(4, 4, FormatA8R8G8B8(), kCapsTexture);
    Fill(*texture, 0xFFFFFFFFu);
    // This takes the fixture's render target too, which is why BeginScene fails below although the
    // test never touched mTarget itself.
    mSystem->LoseAllSurfaces();
    TSurfaceDesc d;
    TBltFx fx;
    EXPECT_EQ(texture->IsLost(), kDisplayErrSurfaceLost);
    EXPECT_EQ(texture->Lock(nullptr, d, 0), kDisplayErrSurfaceLost);
    EXPECT_EQ(texture->Blt(nullptr, nullptr, nullptr, kBltColorFill, &fx), kDisplayErrSurfaceLost);
    EXPECT_EQ(mTarget->BltFast(0, 0, texture.get(), nullptr, 0), kDisplayErrSurfaceLost);
    EXPECT_EQ(mDevice->BeginScene(), kDisplayErrSurfaceLost);
    // Losing surfaces is separate from losing the screen: the cooperative level is still fine, so
    // restoring may go ahead at once.
    EXPECT_EQ(mDirectDraw->TestCooperativeLevel(), kDisplayOk);

    ASSERT_EQ(mDirectDraw->RestoreAllSurfaces(), kDisplayOk);
    EXPECT_EQ(texture->IsLost(), kDisplayOk);
    // The memory came back, the pixels did not: the owner must reload them.
    EXPECT_EQ(Read(*texture)[0], 0u);
    EXPECT_EQ(mDevice->BeginScene(), kDisplayOk);
    mDevice->EndScene();
}

// A windowed program while another holds the screen. Asking for the level names the other owner,
// while restoring reports the missing exclusive mode; callers have to expect both codes for the
// one condition.
TEST_F(TFaultFixture, AnotherProgramOwningTheScreen) {
    auto surface = MakeSurface(4, 4, FormatA8R8G8B8(), kCapsOffscreenPlain);
    mSystem->SetExclusiveModeTaken(true);
    EXPECT_EQ(mDirectDraw->TestCooperativeLevel(), kDisplayErrExclusiveModeAlreadySet);
    EXPECT_EQ(surface->IsLost(), kDisplayErrSurfaceLost);
    EXPECT_EQ(mDirectDraw->RestoreAllSurfaces(), kDisplayErrNoExclusiveMode);
    EXPECT_EQ(mDirectDraw->SetCooperativeLevel(kCoopExclusive | kCoopFullScreen), kDisplayErrExclusiveModeAlreadySet);
    // Once the screen is free a windowed program needs no new SetCooperativeLevel call, unlike the
    // full-screen owner in the next test; restoring the surfaces is enough.
    mSystem->SetExclusiveModeTaken(false);
    EXPECT_EQ(mDirectDraw->TestCooperativeLevel(), kDisplayOk);
    EXPECT_EQ(mDirectDraw->RestoreAllSurfaces(), kDisplayOk);
    EXPECT_EQ(surface->IsLost(), kDisplayOk);
}

TEST_F(TFaultFixture, FullScreenOwnerMustAskAgainAfterLosingTheScreen) {
    ASSERT_EQ(mDirectDraw->SetCooperativeLevel(kCoopExclusive | kCoopFullScreen), kDisplayOk);
    EXPECT_TRUE(mBackend->IsFullScreen());
    // Taken and handed back at once: nobody else holds the screen now, yet the ownership gained
    // above is gone. The code is therefore kDisplayErrNoExclusiveMode and not
    // kDisplayErrExclusiveModeAlreadySet.
    mSystem->SetExclusiveModeTaken(true);
    mSystem->SetExclusiveModeTaken(false);
    EXPECT_EQ(mDirectDraw->TestCooperativeLevel(), kDisplayErrNoExclusiveMode);
    EXPECT_EQ(mDirectDraw->RestoreAllSurfaces(), kDisplayErrNoExclusiveMode);
    // Restoring is refused until exclusive mode has been granted again, so this call must come
    // before RestoreAllSurfaces.
    ASSERT_EQ(mDirectDraw->SetCooperativeLevel(kCoopExclusive | kCoopFullScreen), kDisplayOk);
    EXPECT_EQ(mDirectDraw->TestCooperativeLevel(), kDisplayOk);
    EXPECT_EQ(mDirectDraw->RestoreAllSurfaces(), kDisplayOk);
    ASSERT_EQ(mDirectDraw->SetCooperativeLevel(kCoopNormal), kDisplayOk);
    EXPECT_FALSE(mBackend->IsFullScreen());
}

TEST_F(TFaultFixture, DesktopModeChangeNeedsANewDisplayObject) {
    mSystem->ChangeDesktopMode(1024, 768, 16);
    EXPECT_EQ(mTarget->IsLost(), kDisplayErrSurfaceLost);
    // Unlike a lost surface, this state is not cured by restoring: the old object answers
    // kDisplayErrWrongMode to both calls.
    EXPECT_EQ(mDirectDraw->TestCooperativeLevel(), kDisplayErrWrongMode);
    EXPECT_EQ(mDirectDraw->RestoreAllSurfaces(), kDisplayErrWrongMode);
    EXPECT_EQ(mSystem->GetDesktop().mBitsPerPixel, 16);
    std::shared_ptr<TDirectDraw> fresh;
    // An object made after the change takes up the new mode, so its 16-bit display reads back as
    // R5G6B5.
    ASSERT_EQ(mSystem->CreateDirectDraw(0, fresh), kDisplayOk);
    EXPECT_EQ(fresh->TestCooperativeLevel(), kDisplayOk);
    TSurfaceDesc mode;
    fresh->GetDisplayMode(mode);
    EXPECT_EQ(mode.mWidth, 1024);
    EXPECT_EQ(mode.mPixelFormat, FormatR5G6B5());
}

TEST_F(TFaultFixture, VideoMemoryBudgetRunsOut) {
    TDisplayFaults faults;
    // 64 x 64 x 4 is 16384 bytes a texture and 32 x 32 x 4 is 4096 for the target: 2 x 16384 +
    // 4096 = 36864 in total.
    faults.mVideoMemoryBytes = 64 * 64 * 4 * 2 + 32 * 32 * 4;  // the target and two textures
    Open(32, 32, FormatA8R8G8B8(), faults);
    TSurfaceDesc desc;
    desc.mFlags = kSdCaps | kSdWidth | kSdHeight | kSdPixelFormat;
    desc.mWidth = desc.mHeight = 64;
    desc.mPixelFormat = FormatA8R8G8B8();
    desc.mCaps.mCaps = kCapsTexture;
    std::shared_ptr<TSurface> a, b, c;
    ASSERT_EQ(mDirectDraw->CreateSurface(desc, a), kDisplayOk);
    ASSERT_EQ(mDirectDraw->CreateSurface(desc, b), kDisplayOk);
    // Free starts at 1 so that the 0 expected below proves the call wrote it.
    uint32_t total = 0, free = 1;
    mDirectDraw->GetAvailableVidMem(desc.mCaps, &total, &free);
    EXPECT_EQ(total, faults.mVideoMemoryBytes);
    EXPECT_EQ(free, 0u);
    const TResult r = mDirectDraw->CreateSurface(desc, c);
    EXPECT_EQ(r, kDisplayErrOutOfVideoMemory);
    // Pins the number as well as the name, so changing the constant's value fails here.
    EXPECT_EQ(static_cast<uint32_t>(r), 0x8876017Cu);
    EXPECT_FALSE(c);
    // System memory is not charged, and releasing a surface gives its memory back.
    desc.mCaps.mCaps = kCapsTexture | kCapsSystemMemory;
    EXPECT_EQ(mDirectDraw->CreateSurface(desc, c), kDisplayOk);
    // Frees 16384 bytes, exactly what the next texture needs. The texture in c lies in system
    // memory and takes none of them.
    a.reset();
    desc.mCaps.mCaps = kCapsTexture;
    EXPECT_EQ(mDirectDraw->CreateSurface(desc, a), kDisplayOk);
}

TEST_F(TFaultFixture, DeviceCapabilitiesFollowTheFaults) {
    TDisplayFaults faults;
    faults.mHardwareDevice = false;
    faults.mMaxTextureSize = 512;
    faults.mSeparateTextureMemories = true;
    faults.mMaxTextureAspectRatio = 8;
    faults.mDisplayDeviceCount = 2;
    Open(32, 32, FormatA8R8G8B8(), faults);
    std::shared_ptr<TDirect3D> d3d;
    mDirectDraw->GetDirect3D(d3d);
    std::vector<TDeviceDesc> devices;
    ASSERT_EQ(d3d->EnumDevices(devices), kDisplayOk);
    // Fatal, since the checks below index the first entry.
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_FALSE(devices[0].mDevCaps & kDevCapsHwRasterization);
    EXPECT_TRUE(devices[0].mDevCaps & kDevCapsSeparateTextureMemories);
    EXPECT_EQ(devices[0].mMaxTextureWidth, 512u);
    EXPECT_EQ(devices[0].mMaxTextureAspectRatio, 8u);
    std::shared_ptr<TDirectDraw> second, third;
    EXPECT_EQ(mSystem->CreateDirectDraw(1, second), kDisplayOk);
    // Device numbers count from zero, so with two display devices number 1 is the last valid one
    // and 2 is refused.
    EXPECT_EQ(mSystem->CreateDirectDraw(2, third), kDisplayErrNoDirectDrawHw);
}

TEST_F(TFaultFixture, DesktopSizeAndDepthCanBeInjected) {
    TDisplayFaults faults;
    faults.mDesktopWidth = 800;
    faults.mDesktopHeight = 600;
    faults.mDesktopBitsPerPixel = 8;
    // Set on the running system without a new Open; GetDesktop reports the new values straight
    // away. The 256 colours are 2 to the power of 8 bits.
    mSystem->SetFaults(faults);
    const TDesktopInfo d = mSystem->GetDesktop();
    EXPECT_EQ(d.mWidth, 800);
    EXPECT_EQ(d.mHeight, 600);
    EXPECT_EQ(d.mColours, 256);
    // A palettised desktop has no colour format a window's surfaces could use.
    TSurfaceDesc desc;
    // No kSdPixelFormat flag: the surface has to take its format from the desktop, which is what
    // makes the creation fail.
    desc.mFlags = kSdCaps | kSdWidth | kSdHeight;
    desc.mWidth = desc.mHeight = 8;
    desc.mCaps.mCaps = kCapsOffscreenPlain;
    std::shared_ptr<TSurface> s;
    EXPECT_EQ(mDirectDraw->CreateSurface(desc, s), kDisplayErrInvalidPixelFormat);
}

TEST_F(TFaultFixture, FullScreenFlipChainShowsTheBackBuffer) {
    // Changing the mode needs exclusive mode first. Even then an unlisted size, such as 801 wide,
    // is refused.
    ASSERT_EQ(mDirectDraw->SetDisplayMode(800, 600, 32), kDisplayErrNoExclusiveMode);
    ASSERT_EQ(mDirectDraw->SetCooperativeLevel(kCoopExclusive | kCoopFullScreen), kDisplayOk);
    EXPECT_EQ(mDirectDraw->SetDisplayMode(801, 600, 32), kDisplayErrInvalidMode);
    ASSERT_EQ(mDirectDraw->SetDisplayMode(640, 480, 16), kDisplayOk);
    TSurfaceDesc desc;
    // Neither size nor format is given; both pages take them from the 640 x 480 x 16 mode set
    // above.
    desc.mFlags = kSdCaps | kSdBackBufferCount;
    desc.mBackBufferCount = 1;
    desc.mCaps.mCaps = kCapsPrimarySurface | kCapsFlip | kCapsComplex | kCaps3DDevice;
    std::shared_ptr<TSurface> front, back;
    ASSERT_EQ(mDirectDraw->CreateSurface(desc, front), kDisplayOk);
    ASSERT_EQ(front->GetAttachedSurface({kCapsBackBuffer, 0}, back), kDisplayOk);
    TSurfaceDesc d;
    back->GetSurfaceDesc(d);
    EXPECT_EQ(d.mWidth, 640);
    EXPECT_EQ(d.mPixelFormat, FormatR5G6B5());

    // In R5G6B5, 0xF800 is all five red bits and 0x001F all five blue ones. Full channels widen to
    // 255, so the frames read 0xFFFF0000 and 0xFF0000FF.
    Fill(*back, 0xF800);
    ASSERT_EQ(front->Flip(nullptr, kBltWait), kDisplayOk);
    std::vector<uint32_t> frame;
    int32_t w, h;
    // Fatal, because w, h and the frame's pixels mean nothing if no frame was shown.
    ASSERT_TRUE(mBackend->GetLastFrame(frame, w, h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(frame[0], 0xFFFF0000u);
    // The same pointer still names the page that is not on show after a flip, so drawing goes on
    // through it without fetching the attached surface again.
    Fill(*back, 0x001F);
    ASSERT_EQ(front->Flip(nullptr, kBltWait), kDisplayOk);
    mBackend->GetLastFrame(frame, w, h);
    EXPECT_EQ(frame[w * h - 1], 0xFF0000FFu);
    // The former front page is the back buffer now.
    EXPECT_EQ(Read(*back)[0], 0xFFFF0000u);
    EXPECT_EQ(mBackend->GetPresentCount(), 2u);

    mSystem->SetFlipPending(true);
    EXPECT_EQ(front->GetFlipStatus(kFlipStatusIsFlipDone), kDisplayErrWasStillDrawing);
    mSystem->SetFlipPending(false);
    EXPECT_EQ(front->GetFlipStatus(kFlipStatusIsFlipDone), kDisplayOk);
    mSystem->LoseAllSurfaces();
    EXPECT_EQ(front->Flip(nullptr, 0), kDisplayErrSurfaceLost);
    // Restoring the front page brings its attached back buffer back too; back is never restored on
    // its own.
    EXPECT_EQ(front->Restore(), kDisplayOk);
    EXPECT_EQ(back->IsLost(), kDisplayOk);
}

TEST_F(TFaultFixture, WindowedPresentationCopiesTheBackBufferOntoThePrimary) {
    // The same size as the 32 x 32 target, so the whole-surface Blt below copies pixel for pixel.
    mBackend->SetWindowSize(32, 32);
    TSurfaceDesc desc;
    desc.mFlags = kSdCaps;
    desc.mCaps.mCaps = kCapsPrimarySurface;
    std::shared_ptr<TSurface> primary;
    ASSERT_EQ(mDirectDraw->CreateSurface(desc, primary), kDisplayOk);
    desc.mFlags = kSdCaps | kSdBackBufferCount;
    desc.mBackBufferCount = 1;
    desc.mCaps.mCaps = kCapsPrimarySurface | kCapsFlip | kCapsComplex;
    std::shared_ptr<TSurface> chain;
    // A flip chain needs exclusive mode. In a window the copy onto the primary does the
    // presenting, and that primary, having no back buffer, cannot be flipped.
    EXPECT_EQ(mDirectDraw->CreateSurface(desc, chain), kDisplayErrNoExclusiveMode);

    Fill(*mTarget, 0xFF00FF00u);
    ASSERT_EQ(primary->Blt(nullptr, mTarget.get(), nullptr, kBltWait, nullptr), kDisplayOk);
    std::vector<uint32_t> frame;
    int32_t w, h;
    ASSERT_TRUE(mBackend->GetLastFrame(frame, w, h));
    EXPECT_EQ(frame[5], 0xFF00FF00u);
    EXPECT_EQ(primary->Flip(nullptr, 0), kDisplayErrNotFlippable);
}

// The screen read back (a lock for reading) is not shown again; a lock that may have written
// it is.
TEST_F(TFaultFixture, OnlyLocksThatMayWriteTheScreenShowItAgain) {
    const std::shared_ptr<TSurface> primary = WindowPrimary(*this);
    ASSERT_TRUE(primary);
    struct TCase {
        uint32_t flags;
        uint32_t presents;
    };
    // What counts is the missing kLockReadOnly flag, not whether the caller waits: flags of 0
    // present once, just as kLockWait does.
    for (const TCase c : {TCase{kLockWait | kLockReadOnly, 0}, TCase{kLockWait, 1}, TCase{0, 1}}) {
        // Read anew for each case, since the cases share one primary and the count keeps growing.
        const uint32_t before = mBackend->GetPresentCount();
        TSurfaceDesc locked;
        ASSERT_EQ(primary->Lock(nullptr, locked, c.flags), kDisplayOk);
        ASSERT_EQ(primary->Unlock(nullptr), kDisplayOk);
        EXPECT_EQ(mBackend->GetPresentCount(), before + c.presents) << "flags " << c.flags;
    }
}

TEST_F(TFaultFixture, DrawingFromAnotherThreadIsShownByTheMainThread) {
    const std::shared_ptr<TSurface> primary = WindowPrimary(*this);
    ASSERT_TRUE(primary);
    const uint32_t before = mBackend->GetPresentCount();
    std::thread cursor([&] {
        TBltFx fx;
        fx.mFillColor = 0xFF0000FFu;
        TDisplayRect r{0, 0, 2, 2};
        primary->Blt(&r, nullptr, nullptr, kBltColorFill, &fx);
    });
    // Joining first means the fill has finished, so the unchanged count below shows that
    // presenting was put off and not merely that the thread was slow.
    cursor.join();
    EXPECT_EQ(mBackend->GetPresentCount(), before);
    mSystem->PresentPending();
    EXPECT_EQ(mBackend->GetPresentCount(), before + 1);
    std::vector<uint32_t> frame;
    int32_t w, h;
    mBackend->GetLastFrame(frame, w, h);
    EXPECT_EQ(frame[0], 0xFF0000FFu);
    // The first call used up the pending change; with nothing drawn since, a second one presents
    // nothing.
    mSystem->PresentPending();
    EXPECT_EQ(mBackend->GetPresentCount(), before + 1);
}

TEST_F(TFaultFixture, ModeListOffersTheGameSizesInBothDepths) {
    std::vector<TSurfaceDesc> modes;
    ASSERT_EQ(mDirectDraw->EnumDisplayModes(modes), kDisplayOk);
    // Four sizes at two depths make eight modes that must be present. Further modes in the list,
    // and their order, do not matter.
    for (const auto& size : {std::pair{640, 480}, std::pair{800, 600}, std::pair{1024, 768}, std::pair{1280, 1024}})
        for (uint32_t bits : {16u, 32u})
            EXPECT_TRUE(std::any_of(modes.begin(), modes.end(),
                                    [&](const TSurfaceDesc& m) {
                                        return m.mWidth == size.first && m.mHeight == size.second &&
                                               m.mPixelFormat.mBitCount == bits;
                                    }))
                << size.first << "x" << size.second << "x" << bits;
}

}  // namespace
}  // namespace displaytest
