/*
 * Hands out fonts by name from a map that owns them, loading a font on the first request for its
 * name. A file that opens but is refused by TMiniVecFont::Load does not lead to the fallback: it
 * is kept as a font without glyphs. Clear destroys the fonts, so pointers from GetFont must not be
 * used after it.
 */
#include "text/TFontCache.h"

#include <vector>

#include "core/File.h"
#include "core/Log.h"
#include "core/ReadWholeFile.h"
#include "text/BuiltinFont.h"

TMiniVecFont* TFontCache::GetFont(const TString& name) {
    auto found = mFonts.find(name);
    if (found != mFonts.end()) return found->second.get();
    std::unique_ptr<TMiniVecFont> font;
    if (name == TString(kBuiltinName)) {
        font = LoadBuiltin();
    } else {
        font = LoadFile(name.CStr());
        if (!font) font = LoadFile(kFallbackFile);
        if (!font) font = LoadBuiltin();
    }
    // Taken before the move below, which leaves font null.
    TMiniVecFont* result = font.get();
    if (!result) LogPrintf("Font not found: %s", name.CStr());
    // Stored under the requested name, so two missing names each hold their own copy of the
    // fallback font.
    mFonts[name] = std::move(font);
    return result;
}

void TFontCache::Clear() { mFonts.clear(); }

std::unique_ptr<TMiniVecFont> TFontCache::LoadBuiltin() {
    auto font = std::make_unique<TMiniVecFont>();
    const auto image = GetBuiltinFontImage();
    font->Load(image.data(), image.size());
    return font;
}

std::unique_ptr<TMiniVecFont> TFontCache::LoadFile(const char* name) {
    TFile file;
    if (!name || !file.Open(TString(name), kFileReadBinary)) return nullptr;
    // Far past any real font; a file that is longer, or cannot be read whole, gives an empty
    // image that Load refuses.
    constexpr long kLongestFont = 64L * 1024 * 1024;
    std::vector<unsigned char> bytes;
    ReadWholeFile(file, name, &bytes, kLongestFont);
    auto font = std::make_unique<TMiniVecFont>();
    font->Load(bytes.data(), bytes.size());
    return font;
}
