-- The new-game screen: the game mode between two arrows, then the start level and speed, and
-- the game itself once the player starts it.
-- The buttons' commands run while the screen waits, so they may run the game as a dialog.
local kLevels = 5
local kSpeeds = { "speedlow", "speedmedium", "speedhigh" }

-- Every new game starts from the level-based mode.
gNewGameMode = 0
SetCurrentGameMode(gNewGameMode)

local function SwitchMode()
  gNewGameMode = 1 - gNewGameMode
  SetCurrentGameMode(gNewGameMode)
  ShowNewGameWindow()
end

-- The first choice a button shows as on, 1 when none is.
local function Chosen(prefix, count)
  for i = 1, count do
    if GetButtonToggleState(prefix .. i) then return i end
  end
  return 1
end

local function StartGame()
  SetStartLevel(Chosen("level", kLevels))
  SetStartSpeed(Chosen("speed", table.getn(kSpeeds)) - 1)
  StopMenuMusic()
  gGameAbandoned = false
  DoModal("scripts/game.lua")
  -- The game goes back to the menu when it ends, and this screen has closed with it; a game
  -- played to its end shows where its score landed.
  if not gGameAbandoned then DoModal("scripts/hiscores.lua") end
end

local levelChoices = { BeginGroup() }
for i = 1, kLevels do
  table.insert(levelChoices, RadioButton("level" .. i, "#" .. i, 170 + 52 * (i - 1), 18, 0))
  table.insert(levelChoices, Label("", "#" .. i, 164 + 52 * (i - 1), 56, 48, 20, kSmallFont, 1))
end
local speedChoices = { BeginGroup() }
for i = 1, table.getn(kSpeeds) do
  table.insert(speedChoices, RadioButton("speed" .. i, kSpeeds[i], 170 + 120 * (i - 1), 98, 76))
end

Group {
  Picture("pics/screens/newgame.png", 0, 0),
  Picture("pics/panels/large.png", 108, 78),
  Label("", "newgametitle", 120, 98, 560, 54, kTitleFont, 5),
  ArrowButton("gamemodeleft", "left", 170, 160, SwitchMode),
  Label("lblgametype", "", 220, 160, 360, 46, kValueFont, 5),
  ArrowButton("gamemoderight", "right", 586, 160, SwitchMode),
  NewGameWindow {
    name = "newgamepanel", x = 120, y = 210, w = 560, h = 190,
    Label("", "startlevel", 50, 18, 120, 36, kBodyFont, 4),
    Group(levelChoices),
    Label("", "speed", 50, 98, 120, 36, kBodyFont, 4),
    Group(speedChoices),
  },
  PushButton("start", "start", 210, 420, "normal", { default = true, command = StartGame }),
  PushButton("back", "back", 410, 420, "normal", { close = true }),
}()

ShowNewGameWindow()
