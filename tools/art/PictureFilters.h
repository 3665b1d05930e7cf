#pragma once
// What some pictures need after rendering: the colour-keyed form of the mouse cursor and the
// hit masks of buttons.

#include "PngImage.h"

// For a picture drawn with a colour key instead of alpha: pixels at least half covered become
// opaque (pure white moved one step darker, so it does not vanish into the key), the rest
// become the key, white, with alpha 0 (so loaders that use the alpha agree).
void MakeColourKeyed(TRgbaImage& image);

// A button's hit mask from its picture: white where the picture is at least half covered,
// black where it is not (a button treats dark mask texels as outside itself).
void MakeHitMask(TRgbaImage& image);
