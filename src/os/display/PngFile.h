#pragma once
// Reading and writing 32-bit PNG pictures, for saved frames and test images.

#include <cstdint>
#include <string>
#include <vector>

namespace os {

// Pixels as 0xAARRGGBB words, rows `width` words apart.
struct TPngImage {
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    std::vector<uint32_t> mPixels;
};

// Writes RGBA (alpha kept) through a temporary file renamed into place; false on failure.
bool WritePng(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height, int32_t pitchBytes);
// Reads any PNG into 0xAARRGGBB words; false (with `error`) for a missing or damaged file.
bool ReadPng(const std::string& path, TPngImage& image, std::string* error = nullptr);

}  // namespace os
