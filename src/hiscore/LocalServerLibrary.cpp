/*
 * Loads a shared library at run time and forwards hiscore requests to the server it creates. Load
 * looks up the functions, creates the server and sets mServerCreated last; each forwarding method
 * checks that flag, so calls without a server do nothing or report failure. Replies are polled: a
 * request is made, GetStatus is asked until it leaves 0, then GetContents is read. The path
 * override is shared by the whole process and has its own mutex.
 */
#include "hiscore/LocalServerLibrary.h"

#include "core/Log.h"
#include "os/system/Paths.h"

#include <cstring>
#include <mutex>
#include <string>

namespace {

std::mutex gOverrideMutex;
std::string gPathOverride;

}  // namespace

TLocalServerLibrary::~TLocalServerLibrary() {
    // The free function is code inside the library, so it has to run before Close unloads it.
    if (mServerCreated) mFreeServer(mServer);
    mLibrary.Close();
}

void TLocalServerLibrary::SetPathOverride(const TString& path) {
    std::lock_guard<std::mutex> lock(gOverrideMutex);
    gPathOverride = path.CStr();
}

TString TLocalServerLibrary::LibraryPath() {
    {
        std::lock_guard<std::mutex> lock(gOverrideMutex);
        if (!gPathOverride.empty()) return TString(gPathOverride.c_str());
    }
    std::string executable = os::GetExecutablePath();
    size_t slash = executable.rfind('/');
    if (slash == std::string::npos) return TString();
    // The slash is kept by the + 1: for "/opt/game/run" it is at 9, and the first 10 characters,
    // "/opt/game/", precede the library name.
    return TString((executable.substr(0, slash + 1) + kLocalServerLibraryName).c_str());
}

template <typename T>
bool TLocalServerLibrary::Find(const char* name, T* function) {
    *function = reinterpret_cast<T>(mLibrary.Symbol(name));
    if (*function) return true;
    LogPrintf("HiScores: the local server library lacks %s and is not used", name);
    return false;
}

bool TLocalServerLibrary::Load(const TString& path) {
    if (path.IsEmpty() || !os::Exists(path.CStr())) return false;
    if (!mLibrary.Open(path.CStr())) {
        LogPrintf("HiScores: the local server library could not be loaded: %s", mLibrary.LastError().c_str());
        return false;
    }
    CreateFn create = nullptr;
    // Every function is looked up here, so a library missing one is never half used.
    bool complete = Find("HiscoreServer_CreateLocalServer", &create) &&
                    Find("HiscoreServer_RequestCategoryInformation", &mRequestCategories) &&
                    Find("HiscoreServer_RequestScores", &mRequestScores) &&
                    Find("HiscoreServer_SubmitScore", &mSubmitScore) && Find("HiscoreServer_GetStatus", &mGetStatus) &&
                    Find("HiscoreServer_GetContents", &mGetContents) &&
                    Find("HiscoreServer_FreeLocalServer", &mFreeServer);
    if (!complete) {
        // Some function pointers may already be set and are dead after this; mServerCreated is
        // still false, which keeps them from being called.
        mLibrary.Close();
        return false;
    }
    mServer = create();
    // A flag of its own marks success, as whatever number create returns, 0 included, is taken as
    // the server.
    mServerCreated = true;
    return true;
}

void TLocalServerLibrary::RequestCategoryInformation(const char* game) {
    if (mServerCreated) mRequestCategories(mServer, game);
}

void TLocalServerLibrary::RequestScores(const char* game, const char* mode, const char* table, const char* account) {
    if (mServerCreated) mRequestScores(mServer, game, mode, table, account);
}

void TLocalServerLibrary::SubmitScore(const char* game, const char* mode, const char* name, const char* password,
                                      const char* guid, const char* version, const char* gameData, int score,
                                      const char* key) {
    if (mServerCreated) mSubmitScore(mServer, game, mode, name, password, guid, version, gameData, score, key);
}

int TLocalServerLibrary::GetStatus() { return mServerCreated ? mGetStatus(mServer) : 2; }

TString TLocalServerLibrary::GetContents() {
    const char* text = mServerCreated ? mGetContents(mServer) : nullptr;
    return TString(text ? text : "");
}
