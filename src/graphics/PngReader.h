#pragma once
// Decoding PNG pictures read through the file layer (loose files or packs alike).

#include "graphics/ImageTarget.h"

// Decodes the file `name` into the target as blue, green, red, alpha bytes: 16-bit channels
// cut to their high byte, palettes and low bit depths expanded, grey made RGB, a transparency
// chunk turned into alpha, opaque pixels alpha 255, gamma corrected to a 2.2 screen when the
// file says its gamma. *hasAlpha (may be null) tells whether the pixels carry transparency:
// an alpha channel or a transparency chunk. False, with a log line, for a missing, damaged or
// oversized file; the target may then hold part of a picture.
bool LoadPngImage(const char* name, TImageTarget& target, bool* hasAlpha);
