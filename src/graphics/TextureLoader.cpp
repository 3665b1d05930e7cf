// Filling a texture from a PNG or JPEG file, with an optional mask image for the alpha, on a
// power-of-two surface.

#include "core/File.h"
#include "graphics/ImageTarget.h"
#include "graphics/JpegReader.h"
#include "graphics/PngReader.h"
#include "graphics/TTextureData.h"
#include "graphics/TextureFill.h"

#include <cstring>

namespace {

// Option suffixes longer than this are cut: the loader's name buffer had room for no more.
constexpr int kMaxSuffixLength = 259;

bool Contains(const TString& text, const char* part) { return std::strstr(text.CStr(), part) != nullptr; }

bool HasImageExtension(const TString& name) { return Contains(name, ".png") || Contains(name, ".jpg"); }

// PNG first: a name holding both extensions is read as PNG.
bool DecodeImage(const TString& name, TImageTarget& image, bool* hasAlpha) {
    if (Contains(name, ".png")) return LoadPngImage(name.CStr(), image, hasAlpha);
    if (Contains(name, ".jpg")) return LoadJpegImage(name.CStr(), image);
    return false;
}

}  // namespace

bool TTextureData::LoadFromFile(const char* name, const char* mask) {
    TString fullName(name ? name : "");
    TString cut = fullName;
    TString suffix;
    const int question = fullName.FindChar('?', TString::kBackwards);
    if (question >= 0) {
        suffix = fullName.Substr(question, kMaxSuffixLength);
        cut = fullName.Substr(0, question);
        if (Contains(suffix, "slow")) mTextureFlags |= kTextureSlow;
        if (Contains(suffix, "simple")) mTextureFlags |= kTextureSimple;
        if (Contains(suffix, "alpha")) {
            mTextureFlags |= kTextureAlpha;
            mTextureFlags &= ~kTextureAlphaFromImage;
        }
        if (Contains(suffix, "mipmap")) mTextureFlags |= kTextureMipmap;
    }
    if (!FileExists(cut)) {
        if (HasImageExtension(cut)) return false;
        if (LoadFromFile((cut + TString(".png") + suffix).CStr(), mask)) return true;
        return LoadFromFile((cut + TString(".jpg") + suffix).CStr(), mask);
    }
    return LoadOnce(cut, suffix, mask, fullName.CStr());
}

bool TTextureData::LoadOnce(const TString& name, const TString& suffix, const char* mask, const char* fullName) {
    if (mask && *mask) return LoadMasked(name, suffix, mask, fullName);
    TTextureFill fill(*this, Contains(name, ".png"));
    if (!DecodeImage(name, fill, nullptr) || !fill.Finish()) {
        fill.Abandon();
        return false;
    }
    mMaskName = "";
    mFileName = fullName;
    return true;
}

// The mask's red channel replaces the picture's alpha, so the picture waits in a buffer of its
// own until the mask is read.
bool TTextureData::LoadMasked(const TString& name, const TString& suffix, const char* mask, const char* fullName) {
    TSquareImage image;
    bool hasAlpha = false;
    if (!DecodeImage(name, image, &hasAlpha)) return false;
    const int side = image.Side();
    const TString maskName(mask);
    if (!FileExists(maskName)) {
        image.Clear();
        if (HasImageExtension(maskName)) return false;
        const TString again = name + suffix;
        if (LoadFromFile(again.CStr(), (maskName + TString(".jpg")).CStr())) return true;
        return LoadFromFile(again.CStr(), (maskName + TString(".png")).CStr());
    }
    if (HasImageExtension(maskName)) {
        TSquareImage maskImage;
        if (!DecodeImage(maskName, maskImage, nullptr)) return false;
        // A mask of another size cannot line up with the picture; it is left out.
        if (maskImage.Side() == side) {
            uint8_t* to = image.Pixels();
            const uint8_t* from = maskImage.Pixels();
            const size_t count = static_cast<size_t>(side) * side;
            for (size_t i = 0; i < count; ++i) to[i * 4 + 3] = from[i * 4 + 2];
        }
    }
    int surfaceHeight = 0;
    if (!MakeTextureSurface(*this, image.Width(), image.Height(), Contains(name, ".png"), hasAlpha, false,
                            &surfaceHeight))
        return false;
    if (!Upload(image.Pixels(), side, surfaceHeight)) return false;
    image.Clear();
    mMaskName = mask;
    mFileName = fullName;
    return true;
}
