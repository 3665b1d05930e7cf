#pragma once
// Base64 with the standard alphabet (A-Z, a-z, 0-9, '+', '/') and '=' padding.

// Writes ((length + 2) / 3) * 4 characters, no terminator; returns that count (0 for a null
// buffer).
unsigned Base64Encode(char* out, const void* in, unsigned length);

// The buffer Base64Decode needs for `length` characters.
unsigned Base64DecodedCapacity(unsigned length);

// Decodes groups of 4 characters; a short last group counts as completed with '='. Each
// '=' in the last two places of a group takes one byte off its three. Characters outside the
// alphabet decode as 'A'. Returns the bytes written.
unsigned Base64Decode(void* out, const char* in, unsigned length);
