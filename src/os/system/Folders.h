#pragma once
// Where the host keeps per-user data and the desktop. Linux has no writable all-users data
// folder for a game, so the "common" root is a per-user folder beside the user data root.

#include <string>

namespace os {

// The per-user data root: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
// With common, the root shared by every game of this user: "<that root>/all-users".
// Both are created when missing. False when the home folder is unknown.
bool GetDataRoot(bool common, std::string* out);

// The desktop: XDG_DESKTOP_DIR of $XDG_CONFIG_HOME/user-dirs.dirs (~/.config by default),
// else ~/Desktop. No separator at the end. False when the home folder is unknown.
bool GetDesktopRoot(std::string* out);

}  // namespace os
