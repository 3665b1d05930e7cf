#pragma once
// The platform's view of the vector-font drawer: made by the first display mode, it owns the
// application's glyph rasteriser (drawing through the renderer) and font cache, calibrates the
// rasteriser on the device, makes them the text environment and gives the renderer's frame-rate
// overlay its text.

#include <memory>

#include "app/AppSeams.h"

std::unique_ptr<TFontDrawerSeam> CreateFontDrawerSeam();
