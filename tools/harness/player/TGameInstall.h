#pragma once
// A folder of its own for the program under test: the build's program with the harness
// library beside it (linked, not copied, where the file system allows), the build's assets
// and the other files the program reads from its folder,
// files a test puts beside the program or in place of an asset, and a home of its own for
// what the program writes (preferences, hiscores, the log). A second install over the same
// root keeps the home, so a program started again finds what the last run left.

#include <map>
#include <string>
#include <vector>

namespace harness {

class TGameInstall {
public:
    // `root` is made when missing. The program folder and harness default to the ones this
    // build made.
    explicit TGameInstall(std::string root);

    // A file of the assets (a path below the assets folder) replaced for this install.
    void ReplaceAsset(const std::string& relativePath, const std::string& contents);
    // A file beside the program, as the program reads it from its own folder.
    void PutBesideProgram(const std::string& name, const std::string& contents);
    void UseProgramFolder(std::string folder) { mBuildFolder = std::move(folder); }
    // The folder of this build's program and its assets.
    static std::string BuildFolder();

    // Makes (or remakes) the program folder; the home is left as it is. False with a reason.
    bool Prepare(std::string* why);

    const std::string& Root() const { return mRoot; }
    std::string ProgramFolder() const { return mRoot + "/program"; }
    std::string ProgramPath() const { return ProgramFolder() + "/tessavale"; }
    std::string HomeFolder() const { return mRoot + "/home"; }
    // XDG_DATA_HOME: the program's user and common folders lie below it.
    std::string DataFolder() const { return HomeFolder() + "/.local/share"; }
    // The environment that keeps the program's files inside the home.
    std::vector<std::string> Environment() const;
    // Every file of that name below the data folder (the program decides the folders below).
    std::vector<std::string> FindData(const std::string& fileName) const;

private:
    std::string mRoot;
    std::string mBuildFolder;
    std::string mHarness;
    std::map<std::string, std::string> mAssets;
    std::map<std::string, std::string> mBeside;
};

// Reads a whole file; false when it cannot be read.
bool ReadFile(const std::string& path, std::string& contents);

}  // namespace harness
