#pragma once
// The process-wide store of text settings: text keys to text values, compared
// case-sensitively. A key nobody set reads as "". Filled by the runner from the command line
// and settings.xml, by the application object and the game; scripts read it.

#include "core/TString.h"

void SetConfig(const TString& key, const TString& value);
TString GetConfig(const TString& key);
// Empties the store; the application object does it when it goes.
void ClearSettings();

// True when `code` is the developer code of the computer `computerId` under `key`: the first
// 12 characters of the Base64 cipher text of the computer id enciphered with the key.
bool IsDeveloperCodeValid(const TString& code, const TString& computerId, const TString& key);
// The developer code for a computer; the tools that hand out codes use it.
TString MakeDeveloperCode(const TString& computerId, const TString& key);
