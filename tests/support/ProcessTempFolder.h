#pragma once
// One private folder per test process, made before anything runs and removed when the
// process ends: the temporary folder, the home folder and the XDG folders point into it, and
// the log goes to a file of its own there. Tests run as many processes at once, so no two
// share a log whose lines interleave, and nothing a test does lands in the user's folders.

#include <string>

class TProcessTempFolder {
public:
    TProcessTempFolder();
    ~TProcessTempFolder();
    TProcessTempFolder(const TProcessTempFolder&) = delete;
    TProcessTempFolder& operator=(const TProcessTempFolder&) = delete;

    // Empty when the folder could not be made (the process then runs as it was set up).
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};
