#pragma once
// Files read whole into memory through the file layer: preferences, string tables, animations,
// models, sounds, hiscores.

#include <vector>

class TFile;

// Far beyond any data file the program reads whole; a larger one is refused rather than risked.
constexpr long kWholeFileLimit = 256L << 20;

// Reads an open file (opened binary: a text-mode read is shorter than the length) from its
// start to its end. False, with *bytes empty and a log line naming `name`, when the length
// cannot be told, exceeds `limit`, or the file gives fewer bytes than its length said.
bool ReadWholeFile(TFile& file, const char* name, std::vector<unsigned char>* bytes, long limit = kWholeFileLimit);

// Opens `name` through the file layer and reads it whole as above. A file that cannot be
// opened is false without a log line: the callers know whether a missing file is expected.
bool ReadWholeFile(const char* name, std::vector<unsigned char>* bytes, long limit = kWholeFileLimit);
