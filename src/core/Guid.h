#pragma once
// The engine's GUIDs: score identifiers and the names of per-run objects.

#include "core/TString.h"

// 16 fresh random bytes.
void NewGuid(void* out16);

// A new GUID as 32 lower-case hexadecimal digits: its bytes read as four little-endian
// 32-bit words, each printed with "%08x".
TString NewGuidString();
