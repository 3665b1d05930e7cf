/*
 * Checks the table in stages, each making the next one's reads possible: the header before the
 * count, the count before the records. Records are read byte by byte, so the image needs no
 * alignment.
 */
#include "text/mvec/MvecFormat.h"

#include <cstring>

const char* MvecTableFault(const std::uint8_t* image, std::size_t size) {
    if (image == nullptr || size < kMvecHeaderSize || std::memcmp(image, "MVC4", 4) != 0) {
        return "not an MVC4 font";
    }
    const std::size_t count = MvecGlyphCount(image);
    // The size test above keeps this subtraction from wrapping. In 50 bytes, (50 - 12) / 18 = 2
    // records fit, so a count of 3 fails.
    if (count > (size - kMvecHeaderSize) / kMvecRecordSize) {
        return "glyph table cut short";
    }
    const std::size_t outlines = kMvecHeaderSize + count * kMvecRecordSize;
    for (std::size_t i = 0; i < count; ++i) {
        const TMvecRecord record = MvecReadRecord(image, i);
        // Only the start of an outline is checked; its end is found by walking it.
        if (record.outlineOffset < outlines || record.outlineOffset >= size) {
            return "glyph outline outside the font";
        }
        if (i > 0 && MvecReadRecord(image, i - 1).code >= record.code) {
            return "glyph codes out of order";
        }
    }
    return nullptr;
}

TMvecRecord MvecReadRecord(const std::uint8_t* image, std::size_t index) {
    const std::uint8_t* p = image + kMvecHeaderSize + index * kMvecRecordSize;
    TMvecRecord r;
    r.code = MvecReadU32(p);
    r.xMin = MvecReadS16(p + 4);
    r.xMax = MvecReadS16(p + 6);
    r.yMin = MvecReadS16(p + 8);
    r.yMax = MvecReadS16(p + 10);
    r.advance = MvecReadS16(p + 12);
    r.outlineOffset = MvecReadU32(p + 14);
    return r;
}
