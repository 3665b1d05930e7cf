#include "screens/TOptions.h"

#include <algorithm>

#include "screens/ScreenSupport.h"
#include "sound/TSoundManager.h"
#include "state/TGameState.h"
#include "ui/TButton.h"
#include "ui/TMessage.h"
#include "ui/TSlider.h"
#include "ui/TWindowManager.h"
#include "ui/WindowBinding.h"

using namespace game_prefs;

namespace {

constexpr const char* kEffectsSlider = "sfxlevelslider";
constexpr const char* kMusicSlider = "musiclevelslider";

// Calls the function on every window of the class in the subtree.
template <class T, class F>
void ForEachOfKind(TWindow* window, const F& function) {
    if (T* found = WindowCast<T>(window)) function(*found);
    for (TWindow* child : window->GetChildren()) ForEachOfKind<T>(child, function);
}

}  // namespace

TOptions::TOptions() {
    if (lua_State* script = WindowScriptState())
        RegisterWindowMethod(script, "SaveVolumes", this, &TOptions::SaveVolumes);
}

void TOptions::PostChildrenInit(TWindowStyle& style) {
    (void)style;  // placed by Init already
    TGameState* state = GetGameState();
    if (!state) return;
    ShowFullScreen();
    if (TButton* button = FindNamed<TButton>(this, "mutebox"))
        button->SetToggleState(state->GetPlayerInt(kSoundOff, 0) == 1);
    // Not silent: the slider's message sets the volume it shows.
    if (TSlider* slider = FindNamed<TSlider>(this, kEffectsSlider))
        slider->SetValue(state->GetPlayerInt(kSoundLevel, kDefaultLevel) / 1000.0f, false);
    if (TSlider* slider = FindNamed<TSlider>(this, kMusicSlider))
        slider->SetValue(state->GetPlayerInt(kMusicLevel, kDefaultLevel) / 1000.0f, false);
    const char* tracks[kMusicTrackCount] = {"music1", "music2", "music3"};
    if (TButton* button = FindNamed<TButton>(this, tracks[state->GetMusic()])) button->SetToggleState(true);
}

bool TOptions::OnMessage(TMessage* message) {
    // The check box flips itself after its command has run, whether or not the display took
    // the switch (no window fits on a desktop no larger than the picture): the press that
    // follows sets it to the mode the display is in, and goes on to the script as before.
    if (message->GetType() == kButtonPress && message->GetName() == TString("fullscreen")) {
        ShowFullScreen();
        return false;
    }
    if (message->GetType() != kSliderChanged) return false;
    const TString& name = message->GetName();
    const bool effects = name == TString(kEffectsSlider);
    if (!effects && name != TString(kMusicSlider)) return false;
    TSlider* slider = FindNamed<TSlider>(this, name.CStr());
    TSoundManager* sound = GetSoundManager();
    if (!slider || !sound) return true;
    if (effects) {
        sound->SetGroupVolume(kGroupEffects, slider->GetValue());
        sound->SetGroupVolume(kGroupUngrouped, slider->GetValue());
    } else {
        sound->SetGroupVolume(kGroupMusic, slider->GetValue());
    }
    return true;
}

void TOptions::SaveVolumes() {
    TGameState* state = GetGameState();
    if (!state) return;
    if (TSlider* slider = FindNamed<TSlider>(this, kEffectsSlider))
        state->SetPlayerInt(kSoundLevel, static_cast<int>(slider->GetValue() * 1000));
    if (TSlider* slider = FindNamed<TSlider>(this, kMusicSlider))
        state->SetPlayerInt(kMusicLevel, static_cast<int>(slider->GetValue() * 1000));
}

void TOptions::ShowFullScreen() {
    TButton* button = FindNamed<TButton>(this, "fullscreen");
    if (button && GetGameState()) button->SetToggleState(GetGameState()->IsFullScreen());
}

void TOptions::ShowDisplayMode(TWindowManager& manager) {
    // Every dialog hangs below the root screen.
    if (TWindow* root = manager.GetRootWindow())
        ForEachOfKind<TOptions>(root, [](TOptions& options) { options.ShowFullScreen(); });
}
