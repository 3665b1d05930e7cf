#pragma once
// The local hiscore file: the tables and remembered accounts as XML, enciphered, followed by
// an enciphered checksum of the enciphered text.

#include "core/TString.h"
#include "hiscore/ScoreTable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class TCipher;

using TScoreTables = std::map<TString, std::unique_ptr<TScoreTable>>;
using TScoreAccounts = std::map<TString, std::unique_ptr<TScoreAccount>>;

// XOR of the bytes into four lanes, byte i into lane i & 3, read as a little-endian value.
uint32_t HiscoreChecksum(const void* data, size_t length);

// The plain XML text of the file, without its terminating NUL.
TString BuildHiscoreXml(const TScoreAccounts& accounts, const TScoreTables& tables);
// Reads every top-level user and score element of the text into the maps.
void ReadHiscoreXml(const char* text, size_t length, TScoreAccounts* accounts, TScoreTables* tables);

// The bytes of the file for the XML text; "" when the cipher refuses.
std::string EncodeHiscoreFile(TCipher* cipher, const TString& xml);
// The XML text of the file's bytes; false when they are too short, do not decipher, or
// fail the checksum.
bool DecodeHiscoreFile(TCipher* cipher, const std::string& bytes, std::string* xml);
