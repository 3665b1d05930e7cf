#pragma once
// Straight RGBA pictures read from and written to PNG files.

#include <cstdint>
#include <string>
#include <vector>

struct TRgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // red, green, blue, alpha; rows one after the other

    uint8_t* At(int x, int y) { return &pixels[(static_cast<size_t>(y) * width + x) * 4]; }
};

// False, with `error` set, when the file is not a PNG that can be read.
bool ReadPng(const std::string& path, TRgbaImage& image, std::string& error);
// Written beside the target and renamed over it.
bool WritePng(const std::string& path, const TRgbaImage& image, std::string& error);
