#include "os/display/SdlRendererChoice.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace os::display {
namespace {

bool HardwareGlLikely(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
        int opcode = 0, event = 0, error = 0;
        Display* display = info.info.x11.display;
        return XQueryExtension(display, "DRI3", &opcode, &event, &error) ||
               XQueryExtension(display, "DRI2", &opcode, &event, &error);
    }
#else
    (void)window;
#endif
    // Other window systems try GL; the dummy driver, which has none, fails and uses the surface.
    return true;
}

}  // namespace

SDL_Renderer* CreateFrameRenderer(SDL_Window* window) {
    if (HardwareGlLikely(window)) {
        if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED)) return renderer;
    }
    // Set before the window's surface is first asked for: SDL would otherwise back that
    // surface with a GL texture of its own.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return nullptr;
}

}  // namespace os::display
