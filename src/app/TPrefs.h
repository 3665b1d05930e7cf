#pragma once
// Per-installation, per-user preferences: text key/value pairs kept enciphered in
// "user:prefs.dat". Several installations share the one file, each under its install key;
// within a key, block 0 holds the global preferences and block n + 1 player profile n.
// Every accessor's `user` is the profile number, -1 for the global block.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/TString.h"

class TCipher;

class TPrefs {
public:
    // Takes the cipher key from the setting "encryptionkey" and the install key from
    // "installkey", then loads the file. Without saveEnabled the file is never written.
    explicit TPrefs(bool saveEnabled);
    ~TPrefs();
    TPrefs(const TPrefs&) = delete;
    TPrefs& operator=(const TPrefs&) = delete;

    TString GetString(const TString& key, const TString& defaultValue, int user = -1) const;
    int GetInt(const TString& key, int defaultValue, int user = -1) const;
    // `user` may name an existing profile, -1, or GetUserCount() to start a new profile;
    // anything else is refused with a log line and false.
    bool SetString(const TString& key, const TString& value, int user, bool saveNow);
    bool SetInt(const TString& key, int value, int user, bool saveNow);
    int GetUserCount() const;
    // Later profiles move down by one. Nothing is saved.
    void DeleteUser(int user);
    // Writes the whole file (through a temporary file renamed into place). False when nothing
    // could be written; true without writing when saving is disabled.
    bool Save();

    const TString& GetInstallKey() const { return mInstallKey; }
    // True when the file read at start was damaged (a copy of it was kept beside it).
    bool WasDamaged() const { return mDamaged; }

    static constexpr const char* kFileName = "user:prefs.dat";
    // Where a file that could not be read whole is kept before it is replaced.
    static constexpr const char* kDamagedCopyName = "user:prefs.dat.damaged";

    // The file's bytes for the current content (exposed for the file format's tests).
    std::vector<unsigned char> Serialize();

private:
    using TBlock = std::map<TString, TString>;
    using TBlocks = std::vector<TBlock>;

    void Load();
    void LoadRecords(const std::vector<unsigned char>& bytes);
    void LoadXml(const std::vector<unsigned char>& bytes);
    void KeepDamagedCopy(const std::vector<unsigned char>& bytes);
    const TBlocks* CurrentBlocks() const;
    TBlocks& CurrentBlocksForWrite();

    std::unique_ptr<TCipher> mCipher;
    std::map<TString, TBlocks> mInstalls;
    TString mKey;
    TString mInstallKey;
    bool mSaveEnabled;
    bool mDamaged = false;
};
