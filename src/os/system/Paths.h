#pragma once
// Paths of the host: where the program is, the current folder, absolute forms, folder
// creation, access tests and the case-insensitive lookup that lets lower-cased logical
// names find files whose real names use capitals.

#include <string>

namespace os {

// The running executable (/proc/self/exe); "" when the system cannot say.
std::string GetExecutablePath();

// The current folder, "" when it cannot be read; SetCurrentFolder reports success.
std::string GetCurrentFolder();
bool SetCurrentFolder(const std::string& folder);

// The absolute form of a path, worked out from the text alone (the file need not exist):
// relative paths are taken from the current folder, "." and ".." steps and repeated '/'
// are folded, a trailing '/' is kept. False when the current folder cannot be read.
bool GetAbsolutePath(const std::string& path, std::string* out);

// Creates one folder; an existing folder is no error.
bool MakeFolder(const std::string& folder);
// Creates a folder and every missing folder above it.
bool MakeFolders(const std::string& folder);

bool IsReadable(const std::string& path);
bool IsReadWritable(const std::string& path);
bool IsFolder(const std::string& path);
// True when something (file, folder, anything) exists at the path.
bool Exists(const std::string& path);

// When `path` does not exist as written, looks for an existing path whose components match
// it ignoring ASCII case, each component chosen by the sorted folder scan (the first match in
// byte order wins). Empty components ("a//b") are kept as one separator. False when no such
// path exists; *out is then untouched.
bool FindIgnoringCase(const std::string& path, std::string* out);

}  // namespace os
