#pragma once
// Query values as the hiscore server and every other form decoder reads them back.

#include "core/TString.h"

// Every byte outside the unreserved set (letters, digits, '-', '.', '_', '~') becomes '%'
// and two upper-case hexadecimal digits, so no byte of a value can end or split it.
TString UrlEscape(const char* text);
