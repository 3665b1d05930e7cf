-- The options: full screen, mute, the two volumes and the game music. The sliders change the
-- volumes as they move; "OK" keeps them for the player.
Group {
  Picture("pics/screens/options.png", 0, 0),
  Picture("pics/panels/large.png", 108, 78),
  Label("", "optionstitle", 120, 98, 560, 54, kTitleFont, 5),
  OptionsWindow {
    x = 120, y = 152, w = 560, h = 250,
    CheckBox("fullscreen", "fullscreen", 50, 18, function() ToggleFullScreen() end),
    CheckBox("mutebox", "mute", 300, 18, function() ToggleSoundMute() end),
    Label("", "effectsvolume", 50, 78, 200, 36, kBodyFont, 4),
    VolumeSlider("sfxlevelslider", 260, 81, 240),
    Label("", "musicvolume", 50, 128, 200, 36, kBodyFont, 4),
    VolumeSlider("musiclevelslider", 260, 131, 240),
    Label("", "music", 50, 178, 120, 36, kBodyFont, 4),
    BeginGroup(),
    RadioButton("music1", "music1", 180, 178, 70, { command = function() SetMusic(0) end }),
    RadioButton("music2", "music2", 290, 178, 70, { command = function() SetMusic(1) end }),
    RadioButton("music3", "music3", 400, 178, 70, { command = function() SetMusic(2) end }),
  },
  PushButton("ok", "ok", 310, 420, "normal", { default = true, close = true, command = function() SaveVolumes() end }),
}()
