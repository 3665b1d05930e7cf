#pragma once
// Shared libraries loaded at run time. Only absolute paths are accepted, so a library is
// never picked up from a search path the user did not choose.

#include <string>

namespace os {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary() { Close(); }
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // False for a relative path or a library that cannot be loaded (LastError says why).
    bool Open(const std::string& absolutePath);
    void Close();
    bool IsOpen() const { return mHandle != nullptr; }

    // The address of an exported symbol, nullptr when there is none.
    void* Symbol(const char* name) const;

    const std::string& LastError() const { return mError; }

private:
    void* mHandle = nullptr;
    std::string mError;
};

}  // namespace os
