#pragma once
// ZXML: zlib-compressed XML. Little-endian header: "ZXML", the length of the compressed
// stream (u32), the length of the text once inflated (u32); then the zlib stream.

#include <cstddef>
#include <vector>

constexpr size_t kZxmlHeaderSize = 12;
// Larger claims are refused rather than allocated; no engine file comes near this.
constexpr size_t kMaxZxmlInflated = 64u << 20;

// True when the bytes begin with the magic "ZXML".
bool IsZxml(const char* bytes, size_t size);

// Inflates a whole block of `size` bytes into *text. A header that claims more bytes than the
// block holds, an inflated length above the cap or a damaged stream gives false and a log line.
bool InflateZxml(const char* block, size_t size, std::vector<char>* text);
