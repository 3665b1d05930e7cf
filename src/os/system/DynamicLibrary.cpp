/*
 * Wraps one dlopen handle: opening replaces the library held before, and symbol lookups go to that
 * handle.
 */
#include "os/system/DynamicLibrary.h"

#include <dlfcn.h>

namespace os {

bool DynamicLibrary::Open(const std::string& absolutePath) {
    Close();
    if (absolutePath.empty() || absolutePath[0] != '/') {
        mError = "not an absolute path: " + absolutePath;
        return false;
    }
    // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
    // keeps the symbols out of later libraries' resolution.
    mHandle = ::dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!mHandle) {
        const char* why = ::dlerror();
        mError = why ? why : "cannot load " + absolutePath;
        return false;
    }
    mError.clear();
    return true;
}

void DynamicLibrary::Close() {
    if (mHandle) ::dlclose(mHandle);
    mHandle = nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const {
    if (!mHandle || !name) return nullptr;
    return ::dlsym(mHandle, name);
}

}  // namespace os
