/*
 * Tries a path as given, then with '/' separators and then ignoring case, and separately scans
 * paths for ".." components.
 */
#include "core/RealPath.h"

#include "os/system/Paths.h"

#include <algorithm>
#include <string>

TString FindRealPath(const TString& path, bool* exists) {
    std::string text = path.CStr();
    *exists = true;
    if (text.empty()) {
        *exists = false;
        return TString();
    }
    if (os::Exists(text)) return TString(text.c_str());
    std::replace(text.begin(), text.end(), '\\', '/');
    std::string real;
    if (os::FindIgnoringCase(text, &real)) return TString(real.c_str());
    *exists = false;
    return TString(text.c_str());
}

bool HasParentStep(const TString& path) {
    const char* p = path.CStr();
    const char* start = p;
    for (;; ++p) {
        if (*p == '/' || *p == '\\' || *p == 0) {
            // p - start is the component's length, so "a/../b" matches at its second slash, while
            // "..a" and "..." do not.
            if (p - start == 2 && start[0] == '.' && start[1] == '.') return true;
            if (*p == 0) return false;
            start = p + 1;
        }
    }
}
