/*
 * Fills and copies rectangles of pixels between surfaces of 16 or 32 bits a pixel. A fill trusts
 * its caller to have clipped, while a copy clips the destination itself and then works out which
 * source column and row feed each pixel. Rows of equal format and size with no colour key are
 * copied whole; the rest goes pixel by pixel through the codecs of the two surfaces.
 */
#include "os/display/Blitter.h"

#include "core/Assert.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace os::display {
namespace {

// The callers clip; the loops below write and read without checking.
[[maybe_unused]] bool Inside(const TSurfaceView& view, const TDisplayRect& rect) {
    // Right and bottom are exclusive, so they may equal the surface's width and height; empty
    // rectangles pass.
    return rect.left >= 0 && rect.top >= 0 && rect.left <= rect.right && rect.top <= rect.bottom &&
           rect.right <= view.mWidth && rect.bottom <= view.mHeight;
}

}  // namespace

void FillRect(const TSurfaceView& dest, const TDisplayRect& rect, uint32_t storedColour) {
    TV_ASSERT(Inside(dest, rect));
    const uint32_t bytes = dest.mCodec->mBytes;
    const int32_t width = rect.Width();
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        uint8_t* row = dest.Row(y) + static_cast<ptrdiff_t>(rect.left) * bytes;
        if (bytes == 4)
            std::fill_n(reinterpret_cast<uint32_t*>(row), width, storedColour);
        else
            std::fill_n(reinterpret_cast<uint16_t*>(row), width, static_cast<uint16_t>(storedColour));
    }
}

void CopyRect(const TSurfaceView& dest, const TDisplayRect& to, const TSurfaceView& source, const TDisplayRect& from,
              const TColorKey* key) {
    const int64_t tw = to.Width(), th = to.Height(), fw = from.Width(), fh = from.Height();
    // Empty rectangles leave here, which also keeps the divisions by the destination size below
    // from dividing by zero.
    if (tw <= 0 || th <= 0 || fw <= 0 || fh <= 0) return;
    TV_ASSERT(Inside(source, from));
    const int32_t x0 = std::max(to.left, 0), x1 = std::min(to.right, dest.mWidth);
    const int32_t y0 = std::max(to.top, 0), y1 = std::min(to.bottom, dest.mHeight);
    if (x0 >= x1 || y0 >= y1) return;

    const TFormatCodec& dc = *dest.mCodec;
    const TFormatCodec& sc = *source.mCodec;
    // Equal size and masks mean stored words can be moved without decoding.
    const bool sameFormat = dc.mBytes == sc.mBytes && std::memcmp(dc.mMask, sc.mMask, sizeof dc.mMask) == 0;
    const bool stretched = tw != fw || th != fh;

    // Copies within one surface read from a snapshot, so overlapping rectangles come out whole.
    std::vector<uint8_t> snapshot;
    TSurfaceView src = source;
    TDisplayRect sr = from;
    // The snapshot holds just the source rectangle, tightly packed, so the pitch becomes its row
    // length and the rectangle is moved to start at 0, 0.
    if (dest.mPixels == source.mPixels) {
        const int32_t rowBytes = from.Width() * static_cast<int32_t>(sc.mBytes);
        snapshot.resize(static_cast<size_t>(rowBytes) * from.Height());
        for (int32_t y = 0; y < from.Height(); ++y)
            std::memcpy(snapshot.data() + static_cast<size_t>(y) * rowBytes,
                        source.Row(from.top + y) + static_cast<ptrdiff_t>(from.left) * sc.mBytes, rowBytes);
        src.mPixels = snapshot.data();
        src.mPitch = rowBytes;
        sr = {0, 0, from.Width(), from.Height()};
    }

    std::vector<int32_t> columns(static_cast<size_t>(x1 - x0));
    // Computed once for all rows. Shrinking 4 pixels to 2 picks columns 1 and 3; growing 2 to 4
    // picks 0, 0, 1, 1. At equal sizes the columns are consecutive, which the whole-row copy
    // relies on.
    for (int32_t x = x0; x < x1; ++x)
        columns[x - x0] = sr.left + static_cast<int32_t>(((2 * (x - to.left) + 1) * fw) / (2 * tw));

    for (int32_t y = y0; y < y1; ++y) {
        const int32_t sy = sr.top + static_cast<int32_t>(((2 * (y - to.top) + 1) * fh) / (2 * th));
        uint8_t* drow = dest.Row(y);
        const uint8_t* srow = src.Row(sy);
        if (!stretched && sameFormat && !key) {
            std::memcpy(drow + static_cast<ptrdiff_t>(x0) * dc.mBytes,
                        srow + static_cast<ptrdiff_t>(columns[0]) * sc.mBytes,
                        static_cast<size_t>(x1 - x0) * dc.mBytes);
            continue;
        }
        for (int32_t x = x0; x < x1; ++x) {
            uint32_t s = sc.Load(srow + static_cast<ptrdiff_t>(columns[x - x0]) * sc.mBytes);
            // The key is compared with the stored source word, before any conversion, and both
            // ends of its range are skipped.
            if (key && s >= key->mLow && s <= key->mHigh) continue;
            dc.Store(drow + static_cast<ptrdiff_t>(x) * dc.mBytes, sameFormat ? s : dc.Encode(sc.Decode(s)));
        }
    }
}

}  // namespace os::display
