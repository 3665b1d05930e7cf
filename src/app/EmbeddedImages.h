#pragma once
// The images built into the program (drawn at build time by tools/embedded-images).

extern const unsigned char kSystemCursorPng[];
extern const unsigned long kSystemCursorPngSize;
extern const unsigned char kAppIconPng[];
extern const unsigned long kAppIconPngSize;
