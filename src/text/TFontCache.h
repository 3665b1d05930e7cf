#pragma once
// Every vector font is loaded once and handed out for each later request by the same name.
// "__DEFAULT" is the font compiled into the program; a name that cannot be opened falls back to
// "fonts/default.mvec", and when that is missing too, to the compiled-in font, so text can
// always be drawn. The cache owns its fonts until it is cleared or destroyed.

#include <map>
#include <memory>

#include "core/TString.h"
#include "text/TMiniVecFont.h"

class TFontCache {
public:
    static constexpr const char* kBuiltinName = "__DEFAULT";
    static constexpr const char* kFallbackFile = "fonts/default.mvec";

    TFontCache() = default;
    ~TFontCache() { Clear(); }
    TFontCache(const TFontCache&) = delete;
    TFontCache& operator=(const TFontCache&) = delete;

    // The font of that name; a name's first request decides what it stands for (a missing font
    // costs one failed open per name).
    TMiniVecFont* GetFont(const TString& name);
    void Clear();

private:
    static std::unique_ptr<TMiniVecFont> LoadBuiltin();
    // Null when the file cannot be opened.
    static std::unique_ptr<TMiniVecFont> LoadFile(const char* name);

    std::map<TString, std::unique_ptr<TMiniVecFont>> mFonts;
};
