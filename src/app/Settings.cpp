/*
 * Keeps the settings in one locked map and derives the "cheatmode" setting from a developer code.
 * Storing "encryptionkey" triggers that check, so "cheatcode" and "computerid" have to be stored
 * before it; setting them later does not repeat it.
 */
#include "app/Settings.h"

#include <map>
#include <mutex>
#include <vector>

#include "core/TCipher.h"

namespace {

constexpr int kDeveloperCodeLength = 12;

// The HTTP worker reads settings too, so the map is locked.
std::mutex gSettingsMutex;
std::map<TString, TString>& Store() {
    static std::map<TString, TString> settings;
    return settings;
}

// The caller holds gSettingsMutex. SetConfig uses this instead of GetConfig because the mutex is
// not recursive and a second lock would hang.
TString Lookup(const TString& key) {
    auto& store = Store();
    auto it = store.find(key);
    return it == store.end() ? TString() : it->second;
}

}  // namespace

TString MakeDeveloperCode(const TString& computerId, const TString& key) {
    TCipher cipher(key);
    // The first call has no buffer and only asks for the size; the second one fills the buffer and
    // returns 0 on success.
    int size = cipher.Encrypt(computerId.CStr(), computerId.Length(), nullptr, 0, true);
    if (size <= 0) return TString();
    std::vector<char> text(size);
    if (cipher.Encrypt(computerId.CStr(), computerId.Length(), text.data(), size, true) != 0) return TString();
    return TString(text.data(), kDeveloperCodeLength);
}

bool IsDeveloperCodeValid(const TString& code, const TString& computerId, const TString& key) {
    // An empty computer id is refused before any code is computed, so an unset "computerid"
    // validates nothing.
    if (code.Length() != kDeveloperCodeLength || computerId.IsEmpty()) return false;
    return code == MakeDeveloperCode(computerId, key);
}

void SetConfig(const TString& key, const TString& value) {
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    Store()[key] = value;
    if (key == TString("encryptionkey")) {
        TString code = Lookup("cheatcode");
        if (!code.IsEmpty()) {
            bool valid = IsDeveloperCodeValid(code, Lookup("computerid"), value);
            Store()["cheatmode"] = valid ? "1" : "0";
        }
    }
}

TString GetConfig(const TString& key) {
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    return Lookup(key);
}

void ClearSettings() {
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    Store().clear();
}
