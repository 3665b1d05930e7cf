#pragma once
// The game's one global object besides its windows: the player's preferences and profiles,
// the hiscore client, the chosen game mode, and the script functions through which the
// screens manage profiles, options and the game in progress. Main thread only.
//
// The current player is the preference "curuser"; -1 means none, and the per-player keys are
// then read from and written to the global block.

#include <cstdint>
#include <memory>

#include "core/TString.h"
#include "script/lua/lua.h"

class TPrefs;
class TQmHiscores;

// Preference keys.
namespace game_prefs {
constexpr const char* kGameRunning = "gamerunning";
constexpr const char* kStartLevel = "startlevel";
constexpr const char* kStartSpeed = "startspeed";
constexpr const char* kMusic = "music";
constexpr const char* kFullScreen = "fullscreen";
constexpr const char* kCurrentUser = "curuser";
constexpr const char* kName = "name";
constexpr const char* kSoundLevel = "soundlevel";
constexpr const char* kMusicLevel = "musiclevel";
constexpr const char* kSoundOff = "soundoff";
constexpr const char* kCurrentMusic = "currentmusic";
constexpr int kDefaultLevel = 750;  // a volume of 0.75, in thousandths
}  // namespace game_prefs

// Sound groups.
constexpr int kGroupUngrouped = 0;  // sounds fetched without a group: the buttons'
constexpr int kGroupEffects = 1000;
constexpr int kGroupMusic = 1001;

constexpr int kMusicTrackCount = 3;
constexpr int kDisplayWidth = 800;
constexpr int kDisplayHeight = 600;

// The cipher key of the preference and hiscore files, used when the settings name none of
// the right length; a build that must read existing files keeps the same value.
constexpr const char* kDefaultEncryptionKey = "tV7q!Lm2#Rb9";
constexpr int kEncryptionKeyLength = 12;

class TGameState {
public:
    // Sets the encryption key, makes the preferences and the hiscore client and registers the
    // script functions into `script` (may be null: no functions).
    explicit TGameState(lua_State* script);
    ~TGameState();
    TGameState(const TGameState&) = delete;
    TGameState& operator=(const TGameState&) = delete;

    // Tells one game state from the next, for the script bindings.
    uint32_t GetGeneration() const { return mGeneration; }
    TPrefs& GetPrefs() const { return *mPrefs; }
    TQmHiscores& GetHiscores() const { return *mHiscores; }
    int GetGameMode() const { return mGameMode; }

    void ApplyVolumes();
    void ApplyDisplayPrefs();
    void StoreFullScreenPref();
    bool IsFullScreen();
    int GetCurrentUser() const;
    TString GetUserName() const;
    TString GetUserName(int user) const;
    // The per-player integer of the current player.
    int GetPlayerInt(const char* key, int defaultValue) const;
    void SetPlayerInt(const char* key, int value);

    // --- script functions (bound to globals of the same names) ---
    bool ToggleFullScreen();
    void ToggleSoundMute();
    void SetCurrentGameMode(int mode);
    int GetNumUsers();
    void CreateNewUser(TString name);
    void SetCurrentUser(int user);
    void ChangeCurrentUserName(TString name);
    void DeleteUser(int user);
    bool IsNameInUse(TString name);
    void QuitToMainMenu();
    void SetStartLevel(int level);
    void SetStartSpeed(int speed);
    void SetMusic(int music);
    int GetStartLevel();
    int GetStartSpeed();
    int GetMusic();
    bool GetGameRunning();
    void SetGameRunning(bool running);

private:
    void RegisterFunctions(lua_State* script);
    int GetGlobalInt(const char* key, int defaultValue) const;
    void SetGlobalInt(const char* key, int value);

    std::unique_ptr<TPrefs> mPrefs;
    std::unique_ptr<TQmHiscores> mHiscores;
    int mGameMode = 0;
    uint32_t mGeneration;
};

// Replaces any game state with a new one.
void CreateGameState(lua_State* script);
void DestroyGameState();
// Null before CreateGameState and after DestroyGameState.
TGameState* GetGameState();

// The hiscore category of a game mode (0 level based, 1 endless).
const char* GameModeCategory(int mode);
