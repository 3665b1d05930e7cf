/*
 * Lists one folder in a single pass, deciding for each entry whether it is a folder, then sorts by
 * name.
 */
#include "os/system/DirScan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace os {

bool ScanFolder(const std::string& folder, std::vector<DirEntry>* out) {
    out->clear();
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    std::string base = folder.empty() ? "" : (folder.back() == '/' ? folder : folder + "/");
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool isFolder;
        if (entry->d_type == DT_DIR) {
            isFolder = true;
        } else if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            // The directory record cannot settle these two types, so stat follows the link or
            // looks up the unknown entry; a failed stat yields a file. The name must still be
            // intact here, before it is moved below.
            struct stat st;
            isFolder = ::stat((base + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        } else {
            isFolder = false;
        }
        out->push_back({std::move(name), isFolder});
    }
    ::closedir(dir);
    std::sort(out->begin(), out->end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return true;
}

}  // namespace os
