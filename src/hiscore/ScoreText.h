#pragma once
// Texts of hiscore rows: numbers read from files and replies, and texts copied out for
// display.

#include "core/TString.h"

// A decimal integer with an optional sign and leading blanks, read up to the first other
// character; 0 when there is none, clamped to the int range when it is too large.
int ParseScoreInt(const TString& text);

// The text with '\' and '<' preceded by a backslash, so that text markup shows it as it is
// instead of reading tags from it.
TString EscapeMarkup(const char* text);

// Copies text into buffer, cut to size - 1 bytes and terminated; nothing for a null buffer
// or a size below 1. A cut never splits a UTF-8 sequence or a backslash escape.
void CopyCut(char* buffer, int size, const char* text);
