#pragma once
// What text layouts draw and measure with: the application's font cache and glyph rasteriser,
// and where the renderer's viewport and the host window's scale put the drawing. The
// application data provides it; tests provide their own.

#include "core/Vector.h"

class TFontCache;
class TQmMiniVecDraw;

class TTextEnvironment {
public:
    virtual ~TTextEnvironment() = default;
    virtual TFontCache* GetFontCache() = 0;
    virtual TQmMiniVecDraw* GetMiniVecDraw() = 0;
    // The renderer's viewport origin, added to screen drawing (not to drawing into a target).
    virtual TVec2 GetViewportOrigin() = 0;
    // The host window's scale, 1 when the application has its own window.
    virtual float GetWindowScale() = 0;
};

// Null until the application sets it; layouts made without one have no fonts and draw nothing.
TTextEnvironment* GetTextEnvironment();
void SetTextEnvironment(TTextEnvironment* environment);
