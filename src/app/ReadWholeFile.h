#pragma once
// Reads a whole file through the file layer, for the platform's small data files.

#include <vector>

// False when the file cannot be opened; *bytes then stays empty.
bool ReadWholeFile(const char* name, std::vector<unsigned char>* bytes);
