#pragma once
// A text environment of the tests' own: a font cache over memory files, a rasteriser drawing
// into a memory picture, no viewport offset and no host window scale. A small font whose
// metrics make the arithmetic plain: ascent 16 and descent 4 units, so at size 25 a unit is one
// pixel (4 quarter pixels); letters advance 10 units with ink from 0 to 8, a blank 5.

#include <string>
#include <vector>

#include "MvecImageBuilder.h"
#include "core/FileMap.h"
#include "text/MiniVecMemoryTarget.h"
#include "text/TFontCache.h"
#include "text/TQmMiniVecDraw.h"
#include "text/TTextLayout.h"
#include "text/TextEnvironment.h"

class TTestTextEnvironment : public TTextEnvironment {
public:
    TTestTextEnvironment(int width = 320, int height = 200) : mLines(width, height), mDraw(&mLines) {
        FileMapClear();
        SetTextEnvironment(this);
    }
    ~TTestTextEnvironment() override {
        SetTextEnvironment(nullptr);
        FileMapClear();
    }

    TFontCache* GetFontCache() override { return &mFonts; }
    TQmMiniVecDraw* GetMiniVecDraw() override { return &mDraw; }
    TVec2 GetViewportOrigin() override { return mViewport; }
    float GetWindowScale() override { return 1; }

    void Provide(const char* name, const std::vector<std::uint8_t>& bytes) {
        mFiles.push_back(bytes);
        RegisterMemoryFile(TString(name), mFiles.back().data(), mFiles.back().size());
    }

    TMiniVecMemoryLines& Lines() { return mLines; }
    TVec2 mViewport;

private:
    // Moving the outer vector keeps each registered buffer where it is.
    std::vector<std::vector<std::uint8_t>> mFiles;
    TFontCache mFonts;
    TMiniVecMemoryLines mLines;
    TQmMiniVecDraw mDraw;
};

// 'W' sets the ascent, 'g' the descent; letters a-z and A-Z except those listed in `missing`.
inline std::vector<std::uint8_t> SimpleFont(const std::string& missing = "", std::vector<TTestGlyph> extra = {}) {
    std::vector<TTestGlyph> glyphs;
    glyphs.push_back(BoxGlyph(' ', 0, 0, 0, 0, 5));
    for (unsigned c = 33; c < 127; ++c) {
        if (missing.find(static_cast<char>(c)) != std::string::npos) continue;
        const double descent = c == 'g' ? 4 : 0;
        glyphs.push_back(BoxGlyph(c, 0, 8, -16, descent, 10));
    }
    for (TTestGlyph& g : extra) glyphs.push_back(g);
    return BuildMvecImage(glyphs);
}

// The bytes of a line's runs, run after run.
inline std::string LineText(const TTextLayout& layout, int index) {
    const std::string text = layout.GetText().CStr();
    std::string out;
    for (const TTextRun& run : layout.GetLine(index).runs) {
        if (run.last >= run.first)
            out += text.substr(static_cast<std::size_t>(run.first), static_cast<std::size_t>(run.last - run.first + 1));
    }
    return out;
}
