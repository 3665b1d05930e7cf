#include "text/TFontCache.h"

#include <vector>

#include "core/File.h"
#include "core/Log.h"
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
    TMiniVecFont* result = font.get();
    if (!result) LogPrintf("Font not found: %s", name.CStr());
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
    TFile* file = FileOpen(name, kFileReadBinary);
    if (!file) return nullptr;
    FileSeek(file, 0, kSeekEnd);
    const long length = FileTell(file);
    FileSeek(file, 0, kSeekStart);
    // An MVC4 image's offsets are 32-bit; anything longer is no font, and a length the file
    // cannot tell gives an empty image that Load refuses.
    constexpr long kLongestFont = 64L * 1024 * 1024;
    std::vector<char> bytes(length > 0 && length <= kLongestFont ? static_cast<std::size_t>(length) : 0);
    const int got = bytes.empty() ? 0 : FileRead(file, bytes.data(), static_cast<int>(bytes.size()));
    FileClose(file);
    auto font = std::make_unique<TMiniVecFont>();
    font->Load(bytes.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
    return font;
}
