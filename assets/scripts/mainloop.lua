-- The whole flow of the game: the splash, a first player when there is none, then the main
-- menu and the screens it leads to, until the player quits. Returned as a function, so that
-- it runs as the window script's coroutine and can wait for the player.

ReadFile("scripts/look.lua")

-- The screens the menu's buttons open.
local kScreens = {
  newgame = "scripts/newgame.lua",
  options = "scripts/options.lua",
  hiscores = "scripts/hiscores.lua",
  credits = "scripts/credits.lua",
  changeplayer = "scripts/players.lua",
}

return function()
  -- No movie: the splash picture stands for three seconds, or until a key or a click.
  DisplaySplash("", "pics/splash", 3000)
  if GetNumUsers() == 0 then DoModal("scripts/players.lua") end
  while true do
    -- The menu is built anew on the root screen each time and answers with its choice.
    ClearModalChildren()
    local choice = ReadFile("scripts/menu.lua")
    if choice == "quit" then
      PostMessage(CreateNamedMessage(kQuitNow, "quit"))
      WaitForMessage()
    elseif kScreens[choice] then
      DoModal(kScreens[choice])
    end
  end
end
