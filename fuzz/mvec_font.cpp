// Any bytes as an MVC4 font: loading must refuse or keep only what lies inside the bytes, every
// outline walk must end inside them, and whatever the strict check accepts must also load.
#include <cstddef>
#include <cstdint>

#include "text/TMiniVecFont.h"
#include "text/mvec/MvecValidator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TMiniVecFont font;
    const bool loaded = font.Load(data, size);
    if (ValidateMvecFont(data, size).empty() && !loaded) {
        __builtin_trap();
    }
    float sum = font.GetAscent() + font.GetDescent() + font.GetLinePadding(true);
    for (int i = 0; i < font.GetGlyphCount(); ++i) {
        sum += font.GetAdvance(i) + font.GetXMin(i) + font.GetXMax(i) + font.GetGlyphScale(i);
        if (font.FindGlyph(font.GetGlyphCode(i)) != i) {
            __builtin_trap();
        }
        TMvecOutlineReader reader(font.GetGlyphOutline(i));
        TMvecCommand command;
        while (reader.Next(&command)) {
            sum += command.x;
        }
    }
    return sum == 12345.678f ? 1 : 0;
}
