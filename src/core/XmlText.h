#pragma once
// The character references and entities of the XML files the engine reads and writes.

#include "core/TString.h"

// Bytes below 0x20 or above 0x7F become "&#<decimal>;" (each byte of a UTF-8 sequence on its
// own), & < > " ' their named entities; everything else is copied.
TString XmlEscape(const char* text);

// Decodes "&#<decimal>;" (1 to 255) and &amp; &lt; &gt; &quot; &apos; in place and shortens
// `length` to match; any other '&' stays as it is. *startsWithEntity (when not null) tells
// whether the text began with a decoded reference.
void XmlDecodeEntities(TString& text, int& length, bool* startsWithEntity);

// The same on a plain buffer: decodes the first `length` bytes in place and returns the new
// length.
int XmlDecodeEntities(char* text, int length, bool* startsWithEntity);
