/*
 * Answers questions about host paths through POSIX calls and reshapes path text. The absolute
 * form, the creation of nested folders and the case-insensitive lookup share one pattern: split
 * the path into components, then build a new path from them one by one. Relative paths depend on
 * the current folder, which belongs to the whole process, so a change of it affects other threads
 * too.
 */
#include "os/system/Paths.h"

#include "os/system/DirScan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <strings.h>
#include <vector>

namespace os {
namespace {

// Empty pieces are dropped: "/a//b/" gives "a" and "b". The leading and trailing '/' leave no
// trace in the result, so callers look at the path itself for them.
std::vector<std::string> SplitComponents(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

}  // namespace

std::string GetExecutablePath() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return "";
    // readlink writes no terminator; the length comes from its return value.
    return std::string(buffer, static_cast<size_t>(n));
}

std::string GetCurrentFolder() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

bool SetCurrentFolder(const std::string& folder) { return !folder.empty() && ::chdir(folder.c_str()) == 0; }

bool GetAbsolutePath(const std::string& path, std::string* out) {
    std::string full = path;
    if (path.empty() || path[0] != '/') {
        std::string cwd = GetCurrentFolder();
        if (cwd.empty()) return false;
        // An empty path ends up as the current folder with a trailing '/'.
        full = cwd + "/" + path;
    }
    std::vector<std::string> kept;
    for (std::string& part : SplitComponents(full)) {
        if (part == ".") continue;
        if (part == "..") {
            // A ".." at the root stays there: "/../a" becomes "/a". Symbolic links are not
            // followed, since the work is on text.
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(std::move(part));
    }
    std::string result;
    for (const std::string& part : kept) result += "/" + part;
    // From "/home/u", the path "../x/./y/" keeps home, x and y and gets its last '/' back here:
    // "/home/x/y/". When nothing is kept, as for "/a/..", the result is "/".
    if (result.empty() || (full.back() == '/' && result.back() != '/')) result += "/";
    *out = result;
    return true;
}

bool MakeFolder(const std::string& folder) {
    if (folder.empty()) return false;
    // EEXIST is also reported when a plain file has the name, so the folder test decides.
    return ::mkdir(folder.c_str(), 0755) == 0 || (errno == EEXIST && IsFolder(folder));
}

bool MakeFolders(const std::string& folder) {
    if (folder.empty()) return false;
    // The "." start keeps a relative path relative: "a/b" makes "./a", then "./a/b".
    std::string built = folder[0] == '/' ? "" : ".";
    for (const std::string& part : SplitComponents(folder)) {
        built += "/" + part;
        // Folders made before a failure are left in place.
        if (!IsFolder(built) && !MakeFolder(built)) return false;
    }
    return true;
}

bool IsReadable(const std::string& path) { return ::access(path.c_str(), R_OK) == 0; }

bool IsReadWritable(const std::string& path) { return ::access(path.c_str(), R_OK | W_OK) == 0; }

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool FindIgnoringCase(const std::string& path, std::string* out) {
    if (path.empty()) return false;
    if (Exists(path)) {
        *out = path;
        return true;
    }
    bool absolute = path[0] == '/';
    std::string built = absolute ? "/" : "";
    for (const std::string& part : SplitComponents(path)) {
        std::string candidate = built + part;
        // A component that exists as written needs no scan. For "/data/map.txt" stored as
        // "/Data/MAP.txt", built grows from "/" to "/Data/" and then "/Data/MAP.txt/".
        if (!Exists(candidate)) {
            std::vector<DirEntry> entries;
            if (!ScanFolder(built.empty() ? "." : built, &entries)) return false;
            const DirEntry* match = nullptr;
            for (const DirEntry& entry : entries) {
                if (::strcasecmp(entry.name.c_str(), part.c_str()) == 0) {
                    match = &entry;
                    break;
                }
            }
            if (!match) return false;
            candidate = built + match->name;
        }
        built = candidate + "/";
    }
    // The loop ends with a '/' after the last component; it stays only if the caller wrote one.
    built.pop_back();
    if (path.back() == '/') built += "/";
    *out = built;
    return true;
}

}  // namespace os
