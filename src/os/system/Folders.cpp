#include "os/system/Folders.h"

#include "os/system/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace os {
namespace {

bool HomeFolder(std::string* out) {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        *out = home;
        return true;
    }
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
        *out = pw->pw_dir;
        return true;
    }
    return false;
}

// An XDG base folder from the environment, or its default below the home folder. Relative
// values are ignored, as the XDG rules ask.
bool XdgFolder(const char* variable, const char* fallback, std::string* out) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') {
        *out = value;
        return true;
    }
    std::string home;
    if (!HomeFolder(&home)) return false;
    *out = home + "/" + fallback;
    return true;
}

void DropTrailingSlashes(std::string* path) {
    while (path->size() > 1 && path->back() == '/') path->pop_back();
}

// One line of user-dirs.dirs: XDG_DESKTOP_DIR="$HOME/Desktop". Only "$HOME/..." and
// absolute values are meaningful there.
bool ParseDesktopLine(const std::string& line, const std::string& home, std::string* out) {
    static const std::string kKey = "XDG_DESKTOP_DIR=";
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, kKey.size(), kKey) != 0) return false;
    std::string value = line.substr(start + kKey.size());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.compare(0, 5, "$HOME") == 0)
        value = home + value.substr(5);
    else if (value.empty() || value[0] != '/')
        return false;
    DropTrailingSlashes(&value);
    *out = value;
    return true;
}

}  // namespace

bool GetDataRoot(bool common, std::string* out) {
    std::string root;
    if (!XdgFolder("XDG_DATA_HOME", ".local/share", &root)) return false;
    DropTrailingSlashes(&root);
    if (common) root += "/all-users";
    MakeFolders(root);
    *out = root;
    return true;
}

bool GetDesktopRoot(std::string* out) {
    std::string home;
    if (!HomeFolder(&home)) return false;
    DropTrailingSlashes(&home);
    std::string config;
    if (XdgFolder("XDG_CONFIG_HOME", ".config", &config)) {
        std::ifstream in(config + "/user-dirs.dirs");
        std::string line, found;
        // The last assignment wins, as when the file is sourced by a shell.
        while (std::getline(in, line)) ParseDesktopLine(line, home, &found);
        if (!found.empty()) {
            *out = found;
            return true;
        }
    }
    *out = home + "/Desktop";
    return true;
}

}  // namespace os
