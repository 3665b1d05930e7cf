-- The pause over the game: the game's clock stands while it is up. "Resume" goes on with the
-- game, "Quit" ends it without a score and goes back to the menu.
local function Quit()
  gGameAbandoned = true
  QuitToMainMenu()
end

Group {
  Picture("pics/panels/small.png", 188, 168),
  Label("", "paused", 200, 178, 400, 52, kTitleFont, 5),
  Label("", "pausetext", 200, 240, 400, 50, kBodyFont, 5),
  PushButton("resume", "resume", 210, 320, "normal", { default = true, close = true, command = function() Unpause() end }),
  PushButton("quitgame", "quitgame", 410, 320, "normal", { command = Quit }),
}()
