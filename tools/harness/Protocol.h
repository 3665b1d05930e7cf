#pragma once
// What the scripted player and the agent inside the program say to each other over their
// socket: one request line at a time, answered by one reply line ("ok ..." or "fail ...")
// and, for a frame, the frame's pixels right behind it. Words are separated by single blanks;
// a word that may hold blanks, line ends or percent signs travels escaped.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

// The environment of a program started for the player: the socket's descriptor number, and
// the window whose first shown frame the agent times (empty: the very first frame).
inline constexpr const char* kSocketVariable = "TESSAVALE_HARNESS_FD";
inline constexpr const char* kWatchVariable = "TESSAVALE_HARNESS_WATCH";

// Percent-escapes blanks, control characters, '%' and bytes above 0x7E; an empty text
// becomes "%" alone so that it still makes a word.
std::string Escape(std::string_view text);
std::string Unescape(std::string_view word);
std::vector<std::string> SplitWords(std::string_view line);

// Frame pixels travel as 0xAARRGGBB words in the host's byte order, rows back to back.
struct TFrame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

}  // namespace harness
