#pragma once
// A whole file mapped read-only into memory.

#include <cstddef>
#include <string>

namespace os {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { Close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Maps the whole file at `path` for reading. An empty file cannot be mapped and fails.
    bool Open(const std::string& path);
    void Close();

    const unsigned char* Data() const { return mData; }
    size_t Size() const { return mSize; }

private:
    const unsigned char* mData = nullptr;
    size_t mSize = 0;
};

}  // namespace os
