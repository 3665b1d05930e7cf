#pragma once
// Opening a web link in the user's browser: only http:// and https:// links, handed as one
// argument to the desktop's opener, never through a shell.

#include <string>
#include <string_view>
#include <vector>

namespace os {

// True for an http:// or https:// link (scheme in any case) with something after the scheme
// and no blank or control character anywhere.
bool IsWebLink(std::string_view url);

// Starts a program with these arguments (argv[0] is looked up on PATH) without waiting for
// it; true when it started.
using TProgramSpawner = bool (*)(const std::vector<std::string>& argv);
// Tests put their own spawner in; null brings the real one back.
void SetProgramSpawner(TProgramSpawner spawner);

// Opens the link with "xdg-open"; false for anything that is not a web link or when the
// opener cannot be started.
bool OpenWebLink(std::string_view url);

}  // namespace os
