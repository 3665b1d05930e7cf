#pragma once
// The text layout's UTF-8 reading: lenient (continuation bytes are not checked, a stray one is
// a character of its own) but never past the end of the text.

// The character at *pos; *pos is left on the last byte read. -1 when the text ends inside the
// character (*pos is then the last byte of the text).
int DecodeUtf8Char(const char* text, int length, int* pos);
