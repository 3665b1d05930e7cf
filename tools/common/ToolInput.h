#pragma once
// What the command-line tools check before they trust a file or size a picture: a file is read
// only up to a length that fits its format, and a picture is made only when it fits in memory,
// so bad input ends in a message rather than an allocation failure.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <string>
#include <vector>

namespace tools {

// The longest MVC4 font the tools read: its offsets are 32-bit, and no real font comes near this.
constexpr std::size_t kMaxFontBytes = 64u << 20;

// A regular file of at most `maxBytes`, whole, into `bytes`; otherwise false with `error`.
inline bool ReadInputFile(const char* path, std::size_t maxBytes, std::vector<std::uint8_t>* bytes,
                          std::string* error) {
    std::error_code code;
    if (!std::filesystem::is_regular_file(path, code)) {
        *error = std::string("cannot read ") + path +
                 (std::filesystem::exists(path, code) ? ": not a file" : ": no such file");
        return false;
    }
    const std::uintmax_t length = std::filesystem::file_size(path, code);
    if (code) {
        *error = std::string("cannot read ") + path + ": " + code.message();
        return false;
    }
    if (length > maxBytes) {
        *error = std::string(path) + " has " + std::to_string(length) + " bytes, more than the " +
                 std::to_string(maxBytes) + " this tool reads";
        return false;
    }
    bytes->resize(static_cast<std::size_t>(length));
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(length))) {
        *error = std::string("cannot read ") + path;
        return false;
    }
    return true;
}

// Pictures up to 32768 pixels a side and 64 Mi pixels in all: far beyond a line of text at any
// sensible size, and small enough that making one does not fail.
constexpr double kMaxPictureSide = 32768;
constexpr double kMaxPicturePixels = 64.0 * 1024 * 1024;

// Whether a picture of width x height pixels (not yet rounded, perhaps huge or not finite)
// may be made; otherwise false with `error`.
inline bool PictureFits(double width, double height, std::string* error) {
    if (std::isfinite(width) && std::isfinite(height) && width >= 0 && height >= 0 && width <= kMaxPictureSide &&
        height <= kMaxPictureSide && width * height <= kMaxPicturePixels) {
        return true;
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "the picture would be %.0f x %.0f pixels, more than the %.0f a side and %.0f in all that this "
                  "tool draws: give a shorter text or fewer pixels per em",
                  width, height, kMaxPictureSide, kMaxPicturePixels);
    *error = text;
    return false;
}

}  // namespace tools
