#pragma once
// The optional local hiscore server: a shared library beside the executable that answers
// the hiscore requests in the server's XML form without a network. It is used only when it
// loads and exports every function below; otherwise the client talks to the real server.

#include "core/TString.h"
#include "os/system/DynamicLibrary.h"

// The library's file name beside the executable.
inline constexpr const char* kLocalServerLibraryName = "dozerezod_orov.so";

class TLocalServerLibrary {
public:
    TLocalServerLibrary() = default;
    // Frees the server, then the library.
    ~TLocalServerLibrary();
    TLocalServerLibrary(const TLocalServerLibrary&) = delete;
    TLocalServerLibrary& operator=(const TLocalServerLibrary&) = delete;

    // Loads the library at an absolute path and creates its server. False (with a log line
    // when the library is there but unusable) leaves nothing loaded.
    bool Load(const TString& path);
    bool IsLoaded() const { return mServerCreated; }

    void RequestCategoryInformation(const char* game);
    void RequestScores(const char* game, const char* mode, const char* table, const char* account);
    void SubmitScore(const char* game, const char* mode, const char* name, const char* password, const char* guid,
                     const char* version, const char* gameData, int score, const char* key);
    // 0 under way, 1 done, anything else failed.
    int GetStatus();
    // The reply text; "" when the library gives none.
    TString GetContents();

    // The path Load is given by the hiscore client: beside the executable unless a test has
    // named another; "" puts the default back.
    static void SetPathOverride(const TString& path);
    static TString LibraryPath();

private:
    using CreateFn = int (*)();
    using CategoriesFn = void (*)(int, const char*);
    using ScoresFn = void (*)(int, const char*, const char*, const char*, const char*);
    using SubmitFn = void (*)(int, const char*, const char*, const char*, const char*, const char*, const char*,
                              const char*, int, const char*);
    using StatusFn = int (*)(int);
    using ContentsFn = const char* (*)(int);
    using FreeFn = void (*)(int);

    template <typename T>
    bool Find(const char* name, T* function);

    os::DynamicLibrary mLibrary;
    CategoriesFn mRequestCategories = nullptr;
    ScoresFn mRequestScores = nullptr;
    SubmitFn mSubmitScore = nullptr;
    StatusFn mGetStatus = nullptr;
    ContentsFn mGetContents = nullptr;
    FreeFn mFreeServer = nullptr;
    int mServer = 0;
    bool mServerCreated = false;
};
