/*
 * Reads a file into a vector: measure it, check the limit, size the vector, then read until the
 * length is reached. The overload taking only a name opens the file in binary mode and passes it
 * on.
 */
#include "core/ReadWholeFile.h"

#include <cstddef>

#include "core/File.h"
#include "core/Log.h"

bool ReadWholeFile(TFile& file, const char* name, std::vector<unsigned char>* bytes, long limit) {
    bytes->clear();
    if (!name) name = "(unnamed file)";
    const long length = file.GetLength();
    if (length < 0) {
        LogPrintf("could not tell the length of %s", name);
        return false;
    }
    // Checked before the resize, so an oversized file costs no memory.
    if (length > limit) {
        LogPrintf("%s is too large to read (%ld bytes, at most %ld)", name, length, limit);
        return false;
    }
    // A length of 0 skips the loop and succeeds with an empty vector.
    bytes->resize(static_cast<size_t>(length));
    file.Seek(0, kSeekStart);
    long done = 0;
    while (done < length) {
        // The file layer reads at most an int's worth at a time.
        constexpr long kPiece = 1L << 30;
        // If reads come back full, 2.5 GiB is asked for as 1, 1 and 0.5 GiB.
        const int wanted = static_cast<int>(length - done < kPiece ? length - done : kPiece);
        const int got = file.Read(bytes->data() + done, wanted);
        // Without this a read that gives nothing would repeat forever.
        if (got <= 0) break;
        done += got;
    }
    if (done < length) {
        LogPrintf("could not read %s whole (%ld of %ld bytes)", name, done, length);
        bytes->clear();
        return false;
    }
    return true;
}

bool ReadWholeFile(const char* name, std::vector<unsigned char>* bytes, long limit) {
    bytes->clear();
    TFile file;
    if (!name || !file.Open(TString(name), kFileReadBinary)) return false;
    return ReadWholeFile(file, name, bytes, limit);
}
