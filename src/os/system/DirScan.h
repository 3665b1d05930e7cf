#pragma once
// Folder listings of the host, sorted so that nothing depends on the order in which the file
// system happens to return its entries.

#include <string>
#include <vector>

namespace os {

struct DirEntry {
    std::string name;
    bool isFolder;
};

// Every entry of the folder except "." and "..", in byte order of the names. A link counts as
// what it points at; a broken link counts as a file. False when the folder cannot be read.
bool ScanFolder(const std::string& folder, std::vector<DirEntry>* out);

}  // namespace os
