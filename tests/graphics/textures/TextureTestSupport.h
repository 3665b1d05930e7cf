#pragma once
// A display on the memory backend with the texture data installed and an asset manager, plus
// picture files written into the fixture's assets folder.

#include "core/TAssetManager.h"
#include "graphics/renderer/GraphicsTestSupport.h"
#include "graphics/TTexture.h"
#include "graphics/assets/AssetTestSupport.h"

#include <string>

namespace texturetest {

class TTextureFixture : public graphicstest::TGraphicsFixture {
public:
    void SetUp() override {
        TGraphicsFixture::SetUp();
        RegisterTextureLoader();
        SetAssetManager(&mAssets);
    }
    void TearDown() override {
        SetAssetManager(nullptr);
        TGraphicsFixture::TearDown();
    }

    // Served from memory through the file layer under the logical name.
    void WriteFile(const std::string& name, const std::string& bytes) { mFiles.Add(name, bytes); }
    void RemoveFile(const std::string& name) { RegisterMemoryFile(TString(name.c_str()), nullptr, 0); }
    // An RGB PNG whose pixel (x, y) is red x, green y, blue 7.
    void WriteRgbPng(const std::string& name, int width, int height) {
        assettest::TPngSpec spec;
        spec.width = width;
        spec.height = height;
        for (int y = 0; y < height; ++y) {
            std::vector<uint8_t> row;
            for (int x = 0; x < width; ++x) row.insert(row.end(), {uint8_t(x), uint8_t(y), 7});
            spec.rows.push_back(row);
        }
        WriteFile(name, assettest::EncodePng(spec));
    }
    // An RGBA PNG of one colour.
    void WriteRgbaPng(const std::string& name, int width, int height, std::vector<uint8_t> rgba) {
        assettest::TPngSpec spec;
        spec.width = width;
        spec.height = height;
        spec.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        for (int y = 0; y < height; ++y) spec.rows.push_back(assettest::Flat(width, 1, rgba));
        WriteFile(name, assettest::EncodePng(spec));
    }
    void WriteGreyJpeg(const std::string& name, int width, int height, uint8_t grey) {
        WriteFile(name, assettest::EncodeJpeg(width, height, 1, assettest::Flat(width, height, {grey})));
    }

    // The texture's pixels through Lock, as 0xAARRGGBB words of the picture.
    static std::vector<uint32_t> LockedPixels(TTexture& texture) {
        uint8_t* pixels = nullptr;
        unsigned row = 0;
        std::vector<uint32_t> out;
        if (!texture.Lock(&pixels, &row)) return out;
        const auto* words = reinterpret_cast<const uint32_t*>(pixels);
        for (int y = 0; y < texture.GetHeight(); ++y)
            for (int x = 0; x < texture.GetWidth(); ++x) out.push_back(words[static_cast<size_t>(y) * row + x]);
        texture.Unlock();
        return out;
    }

    TAssetManager mAssets;
    assettest::TMemoryFiles mFiles;
};

}  // namespace texturetest
