#pragma once
// The folders the engine keeps its files in: the per-user folder ("user:"), the folder shared
// by the games of this machine ("common:") and the desktop ("desktop:").

#include "core/TString.h"

// Sets the three roots; the user and common folders end with '/', the desktop has no
// separator at the end. Until this is called the three prefixes resolve nothing.
void SetDataFolders(TString user, TString common, TString desktop);

// Copies of the current roots ("" while unset); safe from any thread.
TString CurrentUserFolder();
TString CurrentCommonFolder();
TString CurrentDesktopFolder();

// "<data root>/Quenmoor/<gameFolder>/", both levels created when missing; with common the
// shared root instead of the user's. Returns 0, -1 when an argument is null, the game folder
// would leave the maker folder, or the host gives no root, or the length of the result when
// outSize cannot hold it and its terminator (nothing written then).
int GetUserDataFolder(bool common, const char* gameFolder, char* out, int outSize);

// The desktop folder, absolute, copied with its terminator. 0, -1 when the host has none,
// or its length when outSize cannot hold it.
int GetDesktopFolder(char* out, int outSize);

// The absolute form of a name ('\' read as '/'), "" when it cannot be formed.
TString GetFullPath(const char* name);
