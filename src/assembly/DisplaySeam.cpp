/*
 * Connects the application to the real renderer through one object that owns the display system
 * and the display host. Its calls go on to the renderer, the renderer's platform object or the
 * display system. Creation leads from the application's main window through the backend factory to
 * the seam, and gives null when a step has nothing to offer. The host is registered before the
 * renderer is fetched, and teardown runs in the opposite order.
 */
#include "assembly/DisplaySeam.h"

#include "assembly/ApplicationDisplayHost.h"
#include "assembly/CursorImage.h"
#include "core/Log.h"
#include "graphics/TPlatform.h"
#include "graphics/TRenderer.h"
#include "os/display/Display.h"
#include "os/window/SdlBackend.h"
#include "app/TApplication.h"
#include "app/TApplicationData.h"

namespace {

class TRendererDisplaySeam : public TDisplaySeam {
public:
    // The host is given a reference to the display system, which is built first because it is
    // declared first.
    TRendererDisplaySeam(TApplication& application, std::shared_ptr<os::display::TDisplayBackend> backend)
        : mSystem(std::move(backend)), mHost(application, mSystem) {
        SetDisplayHost(&mHost);
        mRenderer = TRenderer::GetInstance();
        mPlatform = &mRenderer->GetPlatform();
    }
    // The renderer and its display layer hold the host and the system's surfaces.
    ~TRendererDisplaySeam() override {
        // Done in the destructor's body because the members go only after it. The host is
        // unregistered last, so it can still be reached while the renderer shuts down.
        TRenderer::Destroy();
        SetDisplayHost(nullptr);
    }

    bool IsDeviceReady() override { return mPlatform->IsDeviceReady(); }
    void Restore() override { mPlatform->Restore(); }
    void ResetWorkingCount() override { mPlatform->ResetWorkingCount(); }
    bool SetDisplay(int width, int height, bool fullScreen, bool childOfParent) override {
        mPlatform->SetDisplay(width, height, fullScreen, false, false, childOfParent);
        // Success is read from the platform's state after the call: a device must exist and must
        // not be marked broken.
        return Stands();
    }
    bool DetectTexelOffset() override {
        mPlatform->DetectTexelOffset();
        return Stands();
    }
    void ClearRootWindow(int width, int height) override {
        const float transparent[4] = {0, 0, 0, 0};
        mRenderer->FillRect(TRect(0, 0, width, height), transparent);
    }
    // Swaps the top clip rectangle for one of the new size; pushing without the pop would make the
    // stack grow with each reset.
    void ResetClip(int width, int height) override {
        mRenderer->PopClipRect();
        mRenderer->PushClipRect(TRect(0, 0, width, height));
    }
    bool IsFullScreen() override { return mPlatform->IsFullScreen(); }
    bool SetFullScreen(bool fullScreen) override { return mPlatform->SetFullScreen(fullScreen); }
    bool IsFlipDone() override { return mPlatform->IsFlipDone(); }
    void OnDesktopModeChange() override { mPlatform->ReadDesktopMode(); }
    void OnOutOfVideoMemory() override { mPlatform->OutOfVideoMemory(); }
    void ToggleFrameRateDisplay() override { mRenderer->ToggleFpsDisplay(); }
    void PresentPending() override { mSystem.PresentPending(); }

    os::TPoint GetMousePosition() override { return mPlatform->GetMousePosition(); }
    os::TPoint ReadMousePosition() override { return mPlatform->ReadMousePositionNow(); }
    void OnMouseMove(int x, int y) override {
        // The bounds are refreshed first, so the cursor is placed against the current display
        // area. The plain UpdateMouseCursor call below leaves this step out.
        mPlatform->UpdateDisplayBounds();
        mPlatform->UpdateMouseCursor(x, y);
    }
    os::TPoint UpdateMouseCursor(int x, int y) override { return mPlatform->UpdateMouseCursor(x, y); }
    void SetMouseCursor(const std::shared_ptr<TDeviceTexture>& texture, int hotspotX, int hotspotY) override {
        mPlatform->SetMouseCursor(texture, hotspotX, hotspotY);
    }
    void ClearMouseCursor() override { mPlatform->SetMouseCursor(nullptr, 0, 0); }
    void HideMouseCursor() override { mPlatform->HideMouseCursor(); }
    bool HidesSystemCursor() override { return mPlatform->HideSystemCursor(); }
    std::shared_ptr<TDeviceTexture> LoadSimpleTexture(const char* name) override { return LoadCursorImage(name); }

private:
    // Whether the display the last set-up asked for is there (without marking it broken).
    bool Stands() const { return mPlatform->GetDevice() && !mPlatform->IsBroken(); }

    // The order of these two members matters: the host refers to the system, so it must be built
    // after it and destroyed before it.
    os::display::TDisplaySystem mSystem;
    TApplicationDisplayHost mHost;
    // Neither pointer is owned. The platform object is reached through the renderer, so both are
    // invalid once TRenderer::Destroy has run.
    TRenderer* mRenderer = nullptr;
    TPlatform* mPlatform = nullptr;
};

}  // namespace

// The result is not null in either case; a window without an SDL window only changes where the
// frames go.
std::shared_ptr<os::display::TDisplayBackend> CreateWindowDisplayBackend(os::TWindowHandle mainWindow) {
    if (SDL_Window* window = os::GetSdlWindow(mainWindow)) return std::make_shared<os::display::TSdlBackend>(window);
    LogPrintf("The main window is not an SDL window; frames are kept in memory");
    return std::make_shared<os::display::TMemoryBackend>();
}

std::unique_ptr<TDisplaySeam> CreateDisplaySeam(const TDisplayBackendFactory& backends) {
    TApplication* application = TApplication::GetInstance();
    if (!application) return nullptr;
    // An empty factory is treated like one that returns null. The window handle is read now, so
    // the main window should exist before this call.
    std::shared_ptr<os::display::TDisplayBackend> backend =
        backends ? backends(application->GetData()->GetMainWindow()) : nullptr;
    if (!backend) {
        LogPrintf("No display backend; the program runs without drawing");
        return nullptr;
    }
    // The seam's host keeps a reference to the application, which must therefore outlive the seam.
    return std::make_unique<TRendererDisplaySeam>(*application, std::move(backend));
}
