/*
 * Loads a file into a byte vector sized from the reported length and then cut to the bytes read;
 * an empty file or a failed read gives true with no bytes.
 */
#include "app/ReadWholeFile.h"

#include <cstddef>

#include "core/File.h"

bool ReadWholeFile(const char* name, std::vector<unsigned char>* bytes) {
    bytes->clear();
    TFile file;
    if (!name || !file.Open(TString(name), kFileReadBinary)) return false;
    long length = file.GetLength();
    if (length <= 0) return true;
    bytes->resize(static_cast<size_t>(length));
    int got = file.Read(bytes->data(), static_cast<int>(length));
    bytes->resize(got > 0 ? static_cast<size_t>(got) : 0);
    return true;
}
