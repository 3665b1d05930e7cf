#pragma once
// Decoding JPEG pictures read through the file layer (loose files or packs alike).

#include "graphics/ImageTarget.h"

// Decodes the file `name` into the target as blue, green, red, 255 bytes (colour and grey
// files alike; a JPEG has no alpha). A file cut short decodes what is there and succeeds.
// False, with a log line, for a missing, damaged or oversized file or one the decoder cannot
// turn into RGB; the decoder never ends the process.
bool LoadJpegImage(const char* name, TImageTarget& target);
