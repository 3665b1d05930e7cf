#pragma once
// The file map: logical names (lower case, '/') to what they resolve to: a disk path, a pack
// entry "@<pack>:<offset>,<size>" or a memory block "&<address>,<length>".

#include "core/TString.h"

#include <map>

using TFileMap = std::map<TString, TString>;

// Filled by FileMapInit. Hold FileLayerMutex() (core/FileLayerLock.h) while touching it.
extern TFileMap gFileMap;

// What a logical name resolves to, "" when nothing. Names are lower-cased first. "::path" is a
// real path, resolved only while it is readable and never stored. "user:", "common:" and
// "desktop:" resolve against their folders (never while the folder is unset, never with a
// ".." step); with mustExist the file must be readable and writable. A leading "assets/" is
// dropped. Everything else is found only through the map.
TString ResolvePath(TString name, bool mustExist);

// Scans the assets folder, then the user folder ("user:") and the common folder ("common:"):
// packs first, loose files after, so loose files replace pack entries of the same name.
void FileMapInit();

// Adds the packs and files below `folder`; with a prefix the keys are prefix + the path below
// the folder, without one they are the path below "assets".
void FileMapAddFolder(TString folder, TString prefix);

// Steps *name to the next key after it that begins with the prefix; without recursive, keys in
// subfolders are passed over. Start with an empty *name. False when there is no further key.
bool FileMapFindNext(TString prefix, TString* name, bool recursive);

void FileMapClear();

// Makes a block of memory openable under `name` (kept alive by the caller); address 0 removes it.
void RegisterMemoryFile(TString name, const void* address, unsigned long length);
