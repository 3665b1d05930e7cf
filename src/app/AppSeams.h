#pragma once
// What the application asks of the subsystems that sit above the platform: the display layer
// with the renderer, the window manager, the sound manager and the vector-font drawer. The
// platform owns these narrow interfaces; each subsystem installs a factory for its part, and
// while a factory is missing the object stays null and the steps that need it are skipped
// (the window and the event pump still work without them).
//
// Every method has a neutral default, so an implementation overrides only what it offers.

#include <functional>
#include <memory>

#include "os/window/WindowTypes.h"

// The display layer's view of a texture; the engine's textures implement it.
class TDeviceTexture;

// The display layer and the renderer.
class TDisplaySeam {
public:
    virtual ~TDisplaySeam() = default;

    // Device loss: the pump waits for the device and lets the layer restore it.
    virtual bool IsDeviceReady() { return true; }
    virtual void Restore() {}
    virtual void ResetWorkingCount() {}
    // Sets up the display: the window sized to width x height, full screen or not, as a child
    // of an external parent when `childOfParent`.
    virtual bool SetDisplay(int width, int height, bool fullScreen, bool childOfParent) {
        (void)width, (void)height, (void)fullScreen, (void)childOfParent;
        return true;
    }
    virtual bool DetectTexelOffset() { return true; }
    // After the first display mode: the root window's area filled with transparent black.
    virtual void ClearRootWindow(int width, int height) { (void)width, (void)height; }
    // After every display mode: the clip stack holds the whole display only.
    virtual void ResetClip(int width, int height) { (void)width, (void)height; }
    virtual bool IsFullScreen() { return false; }
    virtual bool SetFullScreen(bool fullScreen) {
        (void)fullScreen;
        return false;
    }
    virtual bool IsFlipDone() { return true; }
    virtual void OnDesktopModeChange() {}
    virtual void OnOutOfVideoMemory() {}
    virtual void ToggleFrameRateDisplay() {}
    // The pump is idle: what the cursor thread drew on the screen since the last frame is shown.
    virtual void PresentPending() {}

    // The pointer in display coordinates, as last read; ReadMousePosition reads it anew.
    virtual os::TPoint GetMousePosition() { return {}; }
    virtual os::TPoint ReadMousePosition() { return GetMousePosition(); }
    // A mouse-move message at client position x, y reached the window.
    virtual void OnMouseMove(int x, int y) { (void)x, (void)y; }
    // The software cursor. UpdateMouseCursor runs on the cursor thread (x, y of -1: redraw at
    // the current position) and returns where it drew, x = -1 when it drew nothing; the layer
    // guards it with its own cursor mutex.
    virtual os::TPoint UpdateMouseCursor(int x, int y) {
        (void)x, (void)y;
        return {-1, -1};
    }
    virtual void SetMouseCursor(const std::shared_ptr<TDeviceTexture>& texture, int hotspotX, int hotspotY) {
        (void)texture, (void)hotspotX, (void)hotspotY;
    }
    virtual void ClearMouseCursor() {}
    virtual void HideMouseCursor() {}
    // True while a software cursor is drawn, so the host's arrow must not show.
    virtual bool HidesSystemCursor() { return false; }
    // Loads an image file as a plain texture (the built-in arrow cursor).
    virtual std::shared_ptr<TDeviceTexture> LoadSimpleTexture(const char* name) {
        (void)name;
        return nullptr;
    }
};

// The window manager. IsMovieShowing and IsInputBlocked are read from the cursor thread too,
// so an implementation keeps them in atomics.
class TWindowManagerSeam {
public:
    virtual ~TWindowManagerSeam() = default;
    // Makes the window script and hands it to the manager.
    virtual void CreateWindowScript() {}
    virtual void SetTranslateLabels(bool translate) { (void)translate; }
    // Installs the root screen when there is none yet, sized width x height.
    virtual void EnsureRootWindow(int width, int height) { (void)width, (void)height; }
    virtual void RequestRedraw() {}
    virtual bool IsMovieShowing() const { return false; }
    virtual bool IsInputBlocked() const { return false; }
};

// The sound manager.
class TSoundSeam {
public:
    virtual ~TSoundSeam() = default;
    virtual bool Init() { return true; }
    virtual void Enable(bool enable) { (void)enable; }
    virtual void ProcessFinished() {}
    // A portal host's mute: 0 silences everything, 1 gives the player's volume back. A factor
    // of its own, apart from the player's volume.
    virtual void SetHostVolumeFactor(float factor) { (void)factor; }
};

// The vector-font drawer, made by the first display mode.
class TFontDrawerSeam {
public:
    virtual ~TFontDrawerSeam() = default;
    virtual void TestRenderPath() {}
};

struct TPlatformFactories {
    std::function<std::unique_ptr<TWindowManagerSeam>()> windowManager;
    std::function<std::unique_ptr<TSoundSeam>()> soundManager;
    std::function<std::unique_ptr<TDisplaySeam>()> display;
    std::function<std::unique_ptr<TFontDrawerSeam>()> fontDrawer;
};

// Installed before the application is built; read when it builds each part.
void SetPlatformFactories(TPlatformFactories factories);
const TPlatformFactories& GetPlatformFactories();
