/*
 * Lays out a private, runnable copy of the game below a root folder, mostly as links into the
 * build. ReplaceAsset and PutBesideProgram only record contents in maps; Prepare rebuilds the
 * program folder from them, so they must be called before it. Prepare makes the links first,
 * leaving out the recorded files, and writes the recorded contents last. Environment and FindData
 * then serve a run and the search through its data.
 */
#include "TGameInstall.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace harness {

namespace fs = std::filesystem;

namespace {

// A hard link keeps the program's own path inside the install (a symbolic link would be
// followed back to the build's folder, where the harness does not lie); a copy where the
// file systems differ.
bool LinkOrCopy(const fs::path& from, const fs::path& to, std::string* why) {
    std::error_code error;
    // create_hard_link fails when the target exists, so an old one goes first; each call resets
    // `error`, so the test below sees the link's result alone.
    fs::remove(to, error);
    fs::create_hard_link(from, to, error);
    if (!error) return true;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (!error) return true;
    *why = "cannot put " + from.string() + " at " + to.string() + ": " + error.message();
    return false;
}

bool WriteFile(const fs::path& path, const std::string& contents, std::string* why) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    if (out) return true;
    *why = "cannot write " + path.string();
    return false;
}

// The assets as links to the build's files, with real folders only where a replaced file
// lies, so that writing the replacement changes this install alone.
bool LinkAssets(const fs::path& from, const fs::path& to, const std::map<std::string, std::string>& replaced,
                const std::string& prefix, std::string* why) {
    std::error_code error;
    fs::create_directories(to, error);
    for (const fs::directory_entry& entry : fs::directory_iterator(from, error)) {
        const std::string name = entry.path().filename().string();
        const std::string relative = prefix + name;
        const fs::path target = to / name;
        // With "blocks/3.png" replaced, the entry "blocks" matches by its prefix and becomes a
        // real folder; inside it "3.png" matches exactly and its neighbours are linked. The added
        // slash keeps an entry named "block" from matching.
        const bool holdsReplaced = std::any_of(replaced.begin(), replaced.end(), [&](const auto& item) {
            return item.first == relative || item.first.rfind(relative + "/", 0) == 0;
        });
        // A replaced plain file falls through both branches and gets nothing here: Prepare writes
        // it later, and a link in its place would carry that write into the build.
        if (!holdsReplaced) {
            fs::create_symlink(entry.path(), target, error);
            if (error) {
                *why = "cannot link " + target.string() + ": " + error.message();
                return false;
            }
        } else if (entry.is_directory() && !LinkAssets(entry.path(), target, replaced, relative + "/", why)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ReadFile(const std::string& path, std::string& contents) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened leaves `contents` as it was.
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    contents = text.str();
    return true;
}

TGameInstall::TGameInstall(std::string root)
    : mRoot(std::move(root)), mBuildFolder(BuildFolder()), mHarness(TESSAVALE_HARNESS_LIBRARY) {}

std::string TGameInstall::BuildFolder() { return TESSAVALE_PROGRAM_FOLDER; }

void TGameInstall::ReplaceAsset(const std::string& relativePath, const std::string& contents) {
    mAssets[relativePath] = contents;
}

void TGameInstall::PutBesideProgram(const std::string& name, const std::string& contents) { mBeside[name] = contents; }

bool TGameInstall::Prepare(std::string* why) {
    std::string ignored;
    if (!why) why = &ignored;
    std::error_code error;
    const fs::path program = ProgramFolder();
    // remove_all deletes symbolic links themselves, not what they point to, so the build's assets
    // stay; links left from an earlier Prepare would make create_symlink fail.
    fs::remove_all(program, error);
    fs::create_directories(program, error);
    fs::create_directories(DataFolder(), error);
    if (error) {
        *why = "cannot make " + program.string() + ": " + error.message();
        return false;
    }
    const fs::path build = mBuildFolder;
    if (!LinkOrCopy(build / "tessavale", program / "tessavale", why)) return false;
    const fs::path harness = mHarness;
    if (!LinkOrCopy(harness, program / harness.filename(), why)) return false;
    if (!LinkAssets(build / "assets", program / "assets", mAssets, "", why)) return false;
    // The files the program reads from its own folder (the hiscore server's address); the
    // build's other programs stay behind.
    for (const fs::directory_entry& entry : fs::directory_iterator(build, error)) {
        const auto permissions = entry.status().permissions();
        if (!entry.is_regular_file() || (permissions & fs::perms::owner_exec) != fs::perms::none) continue;
        // A link under this name would send the later WriteFile through to the build's own file.
        if (mBeside.count(entry.path().filename().string())) continue;
        fs::create_symlink(entry.path(), program / entry.path().filename(), error);
    }
    for (const auto& [relative, contents] : mAssets) {
        if (!WriteFile(program / "assets" / relative, contents, why)) return false;
    }
    for (const auto& [name, contents] : mBeside) {
        if (!WriteFile(program / name, contents, why)) return false;
    }
    return true;
}

// Four settings, not a whole environment: given alone to a TLaunch they would leave the child
// without PATH or DISPLAY, whereas EnvironmentWith merges them into ours.
std::vector<std::string> TGameInstall::Environment() const {
    return {"HOME=" + HomeFolder(), "XDG_DATA_HOME=" + DataFolder(), "XDG_CONFIG_HOME=" + HomeFolder() + "/.config",
            "TMPDIR=" + mRoot};
}

std::vector<std::string> TGameInstall::FindData(const std::string& fileName) const {
    std::vector<std::string> found;
    std::error_code error;
    // A missing folder or an error during the walk ends the loop quietly, so the result may be
    // empty or partial; matches at any depth count, in no fixed order.
    for (fs::recursive_directory_iterator it(DataFolder(), error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename() == fileName) found.push_back(it->path().string());
    }
    return found;
}

}  // namespace harness
