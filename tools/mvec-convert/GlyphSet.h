#pragma once
// The characters the converted fonts carry: ASCII, Latin-1, Latin Extended-A and the
// punctuation, currency and symbol characters that European texts use.

#include <cstdint>
#include <vector>

// Ascending, each code once.
std::vector<std::uint32_t> MvecGlyphCodes();
