#pragma once
// The images built into the program (drawn at build time by tools/embedded-images).

extern const unsigned char kSystemCursorPng[];
extern const unsigned long kSystemCursorPngSize;
// The window icon, 0xAARRGGBB words.
extern const unsigned int kAppIconPixels[];
extern const int kAppIconPixelsWidth;
extern const int kAppIconPixelsHeight;
