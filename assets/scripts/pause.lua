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

-- Escape, which brought the pause up, takes it away again as "Resume" does. The wait ends
-- when the dialog has closed, whichever way; the close goes back on the queue for the wait of
-- DoModal, which opened the dialog.
local kEscape = "raw:" .. string.char(27)
while true do
  local message = WaitForMessage()
  if message and message.type == kPressAnyKey and message.name == kEscape then
    Unpause()
    CloseWindow()
  elseif message and message.type == kModalClosed then
    table.insert(gMessageQueue, message)
    return
  end
end
