-- The game screen: the well with the game window in it, and the heads-up panel whose labels
-- the game window keeps up to date. The game ends by going back to the main menu.
local kValueLight = { "fonts/arialbold", 34, kLight }

local function Plate(caption, name, n)
  local y = 206 + 62 * n
  return Group {
    Label("", caption, 480, y, 120, 50, kBodyFont, 4),
    Label(name, "", 560, y, 160, 50, kValueFont, 6),
  }
end

Group {
  Picture("pics/screens/game.png", 0, 0),
  Picture("pics/game/well.png", 40, 40),
  GameWindow { x = 50, y = 50, w = 330, h = 500 },
  Picture("pics/game/hud.png", 430, 40),
  Label("", "gametitle", 430, 40, 320, 56, kTitleFont, 5),
  Label("", "score", 468, 116, 120, 26, kLabelFont, 4),
  Label("lblscore", "#0", 460, 138, 260, 48, kValueLight, 6),
  Plate("level", "lbllevel", 0),
  Plate("chains", "lblconnections", 1),
  Plate("time", "lbltime", 2),
  Plate("mode", "lblgamemode", 3),
  Plate("speed", "lblspeed", 4),
  Label("", "gamehelp", 430, 566, 320, 24, { "fonts/arial", 15, kLight }, 5),
}()
