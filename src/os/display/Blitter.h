#pragma once
// Rectangle operations between surface views: colour fill, copy with format conversion,
// nearest-pixel stretch and a source colour key.

#include "os/display/DisplayShared.h"

namespace os::display {

// `rect` lies inside the surface.
void FillRect(const TSurfaceView& dest, const TDisplayRect& rect, uint32_t storedColour);

// Copies source rectangle `from` (inside the source) onto destination rectangle `to`, of
// which only the part inside the destination surface is written. When the sizes differ each
// destination pixel takes the source pixel under its centre. `key` (stored source values
// mLow..mHigh) marks source pixels that are skipped; null copies everything.
void CopyRect(const TSurfaceView& dest, const TDisplayRect& to, const TSurfaceView& source, const TDisplayRect& from,
              const TColorKey* key);

}  // namespace os::display
