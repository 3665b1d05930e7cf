#pragma once
// Reading the program's command line. Switches are found by plain, case-sensitive substring
// search anywhere in the text, the way portal hosts and shortcuts have always passed them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/TString.h"

bool HasSwitch(const char* commandLine, const char* name);

// The key=value pairs behind "options=": a value runs to the next '&' anywhere behind its
// '=', or without one to the next blank; the pairs stop at a blank where a key should begin
// or at a word without '='.
std::vector<std::pair<TString, TString>> ParseOptionPairs(const char* commandLine);

// Keys that guard the developer codes (the machine's id and the cheat code and mode): the
// command line may not set them. The rest, the product's name, version, install key and
// build tag among them, a portal host may set there.
bool IsDeveloperCodeSetting(const TString& key);

// The developer code behind "--cheat" (the switch and one separator skipped); "" when the
// switch ends the line. False when there is no "--cheat".
bool CheatCodeFromCommandLine(const char* commandLine, TString* code);

// The hexadecimal window number behind "-wnd="; 0 when it does not read as one. False when
// there is no "-wnd=".
bool WindowNumberFromCommandLine(const char* commandLine, uintptr_t* number);

// The folder behind "-wd=": in double quotes it may hold blanks, else it ends at the first
// blank. False when there is no "-wd=".
bool WorkingFolderFromCommandLine(const char* commandLine, TString* folder);

// The single-instance name of an executable: its path lower-cased with every '/', '\' and
// ':' removed. The lock file adds "_MUTEX", the window class "_WNDCLASS".
TString SingleInstanceBaseName(const std::string& executablePath);
