/*
 * Moves pictures between PNG files and TRgbaImage through libpng's simplified API, whose failures
 * come back as a zero result with a message in the header struct.
 */
#include "PngImage.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

bool ReadPng(const std::string& path, TRgbaImage& image, std::string& error) {
    png_image header{};
    header.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&header, path.c_str())) {
        error = path + ": " + header.message;
        return false;
    }
    // Makes libpng convert whatever the file holds to four bytes a pixel, so a 2 x 3 picture needs
    // 24 bytes below. If decoding then fails, `image` has already lost its old contents.
    header.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int>(header.width);
    image.height = static_cast<int>(header.height);
    image.pixels.assign(PNG_IMAGE_SIZE(header), 0);
    if (!png_image_finish_read(&header, nullptr, image.pixels.data(), 0, nullptr)) {
        error = path + ": " + header.message;
        png_image_free(&header);
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const TRgbaImage& image, std::string& error) {
    png_image header{};
    header.version = PNG_IMAGE_VERSION;
    header.width = static_cast<png_uint_32>(image.width);
    header.height = static_cast<png_uint_32>(image.height);
    header.format = PNG_FORMAT_RGBA;
    const std::string temporary = path + ".tmp";
    // The row stride 0 means tightly packed rows, so `pixels` must hold width * height * 4 bytes.
    if (!png_image_write_to_file(&header, temporary.c_str(), 0, image.pixels.data(), 0, nullptr)) {
        error = path + ": " + header.message;
        std::remove(temporary.c_str());
        return false;
    }
    std::error_code failure;
    std::filesystem::rename(temporary, path, failure);
    if (failure) {
        error = path + ": " + failure.message();
        // This call overwrites `failure`, so the message has to be built first.
        std::filesystem::remove(temporary, failure);
        return false;
    }
    return true;
}
