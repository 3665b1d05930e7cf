/*
 * Holds the single game state and turns calls from scripts and screens into stored preferences,
 * applying sound, display and hiscore changes where a setting needs them. Global settings are
 * written to the block of user -1, player settings to the block of the current player. Volumes and
 * mute belong to the player, so selecting one applies them again, while start level, start speed
 * and music track are shared by all players. Selecting a player needs both the preferences and the
 * hiscore client, so the constructor makes these first.
 */
#include "state/TGameState.h"

#include <algorithm>

#include "app/Settings.h"
#include "app/TApplication.h"
#include "app/TPrefs.h"
#include "core/Log.h"
#include "hiscore/TQmHiscores.h"
#include "sound/TSoundManager.h"
#include "state/GameStateBinding.h"
#include "ui/TWindowManager.h"

using namespace game_prefs;

namespace {

std::unique_ptr<TGameState> gGameState;
// Raised once for each state built, so the first has generation 1. A script binding made for an
// earlier state no longer matches and does nothing.
uint32_t gLastGeneration = 0;

// A volume preference in thousandths; a damaged file's value never leaves 0..1.
float VolumeOf(int thousandths) { return std::clamp(thousandths, 0, 1000) / 1000.0f; }

// Must run before the preferences and hiscore client are made, since their files use this key. An
// empty setting is replaced silently, one of another wrong length with a log line, and the result
// is written back to the settings.
void SetUpEncryptionKey() {
    TString key = GetConfig("encryptionkey");
    if (key.Length() != kEncryptionKeyLength) {
        if (!key.IsEmpty())
            LogPrintf("ERROR: the setting 'encryptionkey' is not %d characters long; the game's own key is used",
                      kEncryptionKeyLength);
        key = kDefaultEncryptionKey;
    }
    SetConfig("encryptionkey", key);
}

}  // namespace

const char* GameModeCategory(int mode) { return mode == 0 ? "tessavale_gamemode1" : "tessavale_gamemode2"; }

// While this runs GetGameState does not return the new object yet, so code called from here cannot
// reach it that way.
TGameState::TGameState(lua_State* script) : mGeneration(++gLastGeneration) {
    if (script) RegisterFunctions(script);
    SetUpEncryptionKey();
    mPrefs = std::make_unique<TPrefs>(true);
    mHiscores = std::make_unique<TQmHiscores>(true);
    mHiscores->SetString(TQmHiscores::kGameMode, GameModeCategory(0));
    int user = GetCurrentUser();
    // SetCurrentUser refuses a bad index and would leave it stored, so it is replaced by -1 first.
    // With 2 players, a stored 2 is out of range and becomes -1.
    if (user < -1 || user >= mPrefs->GetUserCount()) {
        LogPrintf("The stored player %d does not exist (%d players); no player is selected", user,
                  mPrefs->GetUserCount());
        user = -1;
    }
    SetCurrentUser(user);
}

// Defined here because the header only declares TPrefs and TQmHiscores, and their owning pointers
// need the full types to delete them.
TGameState::~TGameState() = default;

void TGameState::RegisterFunctions(lua_State* script) {
    RegisterGameStateMethod(script, "ToggleFullScreen", *this, &TGameState::ToggleFullScreen);
    RegisterGameStateMethod(script, "ToggleSoundMute", *this, &TGameState::ToggleSoundMute);
    RegisterGameStateMethod(script, "SetCurrentGameMode", *this, &TGameState::SetCurrentGameMode);
    RegisterGameStateMethod(script, "GetNumUsers", *this, &TGameState::GetNumUsers);
    RegisterGameStateMethod(script, "CreateNewUser", *this, &TGameState::CreateNewUser);
    RegisterGameStateMethod(script, "SetCurrentUser", *this, &TGameState::SetCurrentUser);
    RegisterGameStateMethod(script, "ChangeCurrentUserName", *this, &TGameState::ChangeCurrentUserName);
    RegisterGameStateMethod(script, "DeleteUser", *this, &TGameState::DeleteUser);
    RegisterGameStateMethod(script, "IsNameInUse", *this, &TGameState::IsNameInUse);
    RegisterGameStateMethod(script, "QuitToMainMenu", *this, &TGameState::QuitToMainMenu);
    RegisterGameStateMethod(script, "SetStartLevel", *this, &TGameState::SetStartLevel);
    RegisterGameStateMethod(script, "SetStartSpeed", *this, &TGameState::SetStartSpeed);
    RegisterGameStateMethod(script, "SetMusic", *this, &TGameState::SetMusic);
    RegisterGameStateMethod(script, "GetStartLevel", *this, &TGameState::GetStartLevel);
    RegisterGameStateMethod(script, "GetStartSpeed", *this, &TGameState::GetStartSpeed);
    RegisterGameStateMethod(script, "GetMusic", *this, &TGameState::GetMusic);
    RegisterGameStateMethod(script, "GetGameRunning", *this, &TGameState::GetGameRunning);
    RegisterGameStateMethod(script, "SetGameRunning", *this, &TGameState::SetGameRunning);
}

int TGameState::GetGlobalInt(const char* key, int defaultValue) const { return mPrefs->GetInt(key, defaultValue); }

void TGameState::SetGlobalInt(const char* key, int value) { mPrefs->SetInt(key, value, -1, true); }

int TGameState::GetPlayerInt(const char* key, int defaultValue) const {
    return mPrefs->GetInt(key, defaultValue, GetCurrentUser());
}

// With no player selected the index is -1, so the value lands in the global block.
void TGameState::SetPlayerInt(const char* key, int value) { mPrefs->SetInt(key, value, GetCurrentUser(), true); }

// Mute acts on the master volume alone and leaves the group levels as they are. A stored level of
// 750 gives its group 0.75, and unmuting brings that back without recalculating it.
void TGameState::ApplyVolumes() {
    TSoundManager* sound = GetSoundManager();
    if (!sound) return;
    const float effects = VolumeOf(GetPlayerInt(kSoundLevel, kDefaultLevel));
    sound->SetGroupVolume(kGroupEffects, effects);
    sound->SetGroupVolume(kGroupUngrouped, effects);
    sound->SetGroupVolume(kGroupMusic, VolumeOf(GetPlayerInt(kMusicLevel, kDefaultLevel)));
    sound->SetMasterVolume(GetPlayerInt(kSoundOff, 0) == 0 ? 1.0f : 0.0f);
}

void TGameState::ApplyDisplayPrefs() {
    // Full screen is the default when the preference has never been stored.
    if (TApplication* application = TApplication::GetInstance())
        application->SetDisplayMode(kDisplayWidth, kDisplayHeight, GetGlobalInt(kFullScreen, 1) == 1);
    ApplyVolumes();
}

void TGameState::StoreFullScreenPref() { SetGlobalInt(kFullScreen, IsFullScreen() ? 1 : 0); }

bool TGameState::IsFullScreen() {
    TApplication* application = TApplication::GetInstance();
    return application && application->IsFullScreen();
}

int TGameState::GetCurrentUser() const { return GetGlobalInt(kCurrentUser, -1); }

TString TGameState::GetUserName() const { return GetUserName(GetGlobalInt(kCurrentUser, 0)); }

TString TGameState::GetUserName(int user) const { return mPrefs->GetString(kName, "", user); }

bool TGameState::ToggleFullScreen() {
    TApplication* application = TApplication::GetInstance();
    if (!application) return false;
    const bool fullScreen = !application->IsFullScreen();
    // The preference changes only after the display has accepted the switch, so a refused one
    // leaves the stored mode alone.
    if (!application->SetFullScreen(fullScreen)) return false;
    SetGlobalInt(kFullScreen, fullScreen ? 1 : 0);
    return true;
}

// Stored 0 gives (0 + 3) % 2 = 1, stored 1 gives 4 % 2 = 0, and stored -1 gives 2 % 2 = 0.
void TGameState::ToggleSoundMute() {
    // The remainder taken toward the positive side, so a damaged negative value still flips.
    const int soundOff = (GetPlayerInt(kSoundOff, 0) % 2 + 3) % 2;
    SetPlayerInt(kSoundOff, soundOff);
    if (TSoundManager* sound = GetSoundManager()) sound->SetMasterVolume(soundOff == 0 ? 1.0f : 0.0f);
}

// Keeps the mode and the hiscore category in step; any mode but 0 or 1 changes neither.
void TGameState::SetCurrentGameMode(int mode) {
    if (mode != 0 && mode != 1) return;
    mGameMode = mode;
    mHiscores->SetString(TQmHiscores::kGameMode, GameModeCategory(mode));
}

int TGameState::GetNumUsers() { return mPrefs->GetUserCount(); }

// The new player's index is the old player count, one past the last. Volumes and mute are copied
// from the player still selected, so SetCurrentUser has to come last; it also accepts the index
// only once storing the name has raised the count.
void TGameState::CreateNewUser(TString name) {
    const int user = mPrefs->GetUserCount();
    if (!mPrefs->SetString(kName, name, user, true)) return;
    mPrefs->SetInt(kSoundLevel, GetPlayerInt(kSoundLevel, kDefaultLevel), user, true);
    mPrefs->SetInt(kMusicLevel, GetPlayerInt(kMusicLevel, kDefaultLevel), user, true);
    mPrefs->SetInt(kSoundOff, GetPlayerInt(kSoundOff, 0), user, true);
    mPrefs->SetInt(kCurrentMusic, 0, user, true);
    SetCurrentUser(user);
}

void TGameState::SetCurrentUser(int user) {
    // -1 (nobody) or an existing player: a damaged "curuser" or a wrong script argument must
    // not point the per-player keys at a profile that is not there.
    if (user < -1 || user >= mPrefs->GetUserCount()) {
        LogPrintf("SetCurrentUser(%d): there is no such player (%d players); nothing changes", user,
                  mPrefs->GetUserCount());
        return;
    }
    SetGlobalInt(kCurrentUser, user);
    // Choosing nobody stores -1 but leaves the hiscore client's user name and the volumes
    // unchanged.
    if (user < 0) return;
    mHiscores->SetString(TQmHiscores::kUserName, GetUserName(user).CStr());
    ApplyVolumes();
}

void TGameState::ChangeCurrentUserName(TString name) {
    const int user = GetGlobalInt(kCurrentUser, 0);
    // Read before the new name overwrites it, because the hiscore client needs both names to move
    // the records.
    const TString previous = GetUserName(user);
    if (!mPrefs->SetString(kName, name, user, true)) return;
    // The player's scores and remembered account go with the new name.
    if (user >= 0) mHiscores->RenamePlayer(previous.CStr(), name.CStr());
}

void TGameState::DeleteUser(int user) {
    const int count = mPrefs->GetUserCount();
    if (user < 0 || user >= count) {
        LogPrintf("DeleteUser(%d): there is no such player (%d players); nothing changes", user, count);
        return;
    }
    // Later players are expected to move down one index. Deleting player 2 selects 1; deleting 0
    // of 3 selects 1, the last of the two left; deleting the only player gives 0 - 1 = -1, nobody.
    mPrefs->DeleteUser(user);
    // Selecting the next player saves the file, the deletion with it.
    SetCurrentUser(user - 1 >= 0 ? user - 1 : mPrefs->GetUserCount() - 1);
}

bool TGameState::IsNameInUse(TString name) {
    for (int i = 0; i < mPrefs->GetUserCount(); ++i)
        if (GetUserName(i) == name) return true;
    return false;
}

// Closes dialogs from the top down, stopping at the root or when nothing is open.
void TGameState::QuitToMainMenu() {
    TWindowManager* manager = TWindowManager::GetInstance();
    if (!manager) return;
    // Every dialog above the root screen closes; the root has no parent.
    while (TWindow* top = manager->GetTopModal()) {
        if (!top->GetParent()) break;
        manager->DoPopModal(top->GetIdString());
        if (manager->GetTopModal() == top) break;  // a pop that did nothing must not loop
    }
}

// A level outside 1 to 5 becomes 1, so 6 starts at level 1 and not at 5.
void TGameState::SetStartLevel(int level) { SetGlobalInt(kStartLevel, level >= 1 && level <= 5 ? level : 1); }

void TGameState::SetStartSpeed(int speed) { SetGlobalInt(kStartSpeed, speed); }

void TGameState::SetMusic(int music) { SetGlobalInt(kMusic, music >= 0 && music < kMusicTrackCount ? music : 0); }

int TGameState::GetStartLevel() { return GetGlobalInt(kStartLevel, 1); }

int TGameState::GetStartSpeed() { return GetGlobalInt(kStartSpeed, 0); }

int TGameState::GetMusic() {
    // A damaged file's track number plays the first track.
    const int music = GetGlobalInt(kMusic, 0);
    return music >= 0 && music < kMusicTrackCount ? music : 0;
}

// Kept in the preferences, so the flag outlasts this object.
bool TGameState::GetGameRunning() { return GetGlobalInt(kGameRunning, 0) == 1; }

void TGameState::SetGameRunning(bool running) { SetGlobalInt(kGameRunning, running ? 1 : 0); }

void CreateGameState(lua_State* script) {
    // The old state goes first, so its preferences and hiscore client are destroyed before new
    // ones are made.
    DestroyGameState();
    gGameState = std::make_unique<TGameState>(script);
}

void DestroyGameState() { gGameState.reset(); }

TGameState* GetGameState() { return gGameState.get(); }
