#pragma once
// From the text of a path to the file that is really there. Logical names are lower-cased and
// may use '\', while the file names of this host are case-sensitive and use '/'.

#include "core/TString.h"

// The existing path that `path` means: the path itself, else with every '\' read as '/',
// else the first path whose components match ignoring case. When nothing matches, the path
// with '/' separators, so that a file can be created under it. *exists tells which.
TString FindRealPath(const TString& path, bool* exists);

// True when a component of the path, split at '/' or '\', is "..".
bool HasParentStep(const TString& path);

// A copy with a body of its own. The engine string's sharing is not thread-safe, so text
// that crosses the file layer's lock is copied this way.
inline TString Detached(const TString& text) { return TString(text.CStr()); }
