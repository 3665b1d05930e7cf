-- The whole flow of the game: the splash, a first player when there is none, then the main
-- menu and the screens it leads to, until the player quits. Returned as a function, so that
-- it runs as the window script's coroutine and can wait for the player.

ReadFile("scripts/look.lua")

-- The splash stands for a few seconds, or until a key or a click.
local function ShowSplash()
  local id = PushModal("splash")
  Picture("pics/splash.png", 0, 0, "splashimage")()
  DoFitToChildren()
  local stop = GetTimer() + 3000
  while GetTimer() < stop do
    local message = WaitForMessage(stop - GetTimer())
    if message and (message.type == kPressAnyKey or message.type == kButtonPress) then break end
  end
  DoPopModal(id)
end

-- The menu on the root screen; the answer is the name of the button pressed.
local function MainMenu()
  ClearModalChildren()
  ReadFile("scripts/menu.lua")
  DoFitToChildren()
  return WaitForButton({ newgame = true, options = true, hiscores = true, credits = true, quit = true,
                         changeplayer = true })
end

return function()
  ShowSplash()
  if GetNumUsers() == 0 then DoModal("scripts/players.lua") end
  while true do
    local choice = MainMenu()
    if choice == "newgame" then
      StopMenuMusic()
      gGameFinished = false
      DoModal("scripts/newgame.lua")
      -- A game played to its end shows where its score landed.
      if gGameFinished then DoModal("scripts/hiscores.lua") end
    elseif choice == "options" then
      DoModal("scripts/options.lua")
    elseif choice == "hiscores" then
      DoModal("scripts/hiscores.lua")
    elseif choice == "credits" then
      DoModal("scripts/credits.lua")
    elseif choice == "changeplayer" then
      DoModal("scripts/players.lua")
    elseif choice == "quit" then
      PostMessage(CreateNamedMessage(kQuitNow, "quit"))
      WaitForMessage()
    end
  end
end
