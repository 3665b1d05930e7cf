-- The hiscores: the table on the left (local, or a category of the server), the panel on the
-- right with the submission and the switch between the local and the server tables. The
-- hiscore window shows and hides the named texts; this script decides how the buttons look.
local kRowFont = kBodyFont

local rows = {}
for i = 1, 10 do
  local y = 82 + 34 * (i - 1)
  table.insert(rows, Picture("pics/hiscores/marker.png", 12, y, "p1_" .. i))
  table.insert(rows, Label(tostring(i), "", 20, y, 30, 24, kSmallFont, 6))
  table.insert(rows, Label("name" .. i, "", 60, y, 200, 24, kRowFont, 4))
  table.insert(rows, Label("score" .. i, "", 232, y, 100, 24, kRowFont, 6))
end

local function Info(name, label, y, h)
  return Label(name, label, 20, y, 284, h or 60, kSmallFont, 5)
end

-- The look of the buttons for what the window shows: nothing can be sent without a score,
-- and while a request runs only "Back" and the local view are there.
function UpdateButtons()
  local state = GetState()
  local localOnly = IsEnabled(kHiscoreLocalOnly)
  EnableWindow("submit", state == 0 and not localOnly and ScoreAvailable())
  EnableWindow("view", state == 0 and not localOnly)
  EnableWindow("gamemodeleft", state == 0 or state == 4)
  EnableWindow("gamemoderight", state == 0 or state == 4)
  EnableWindow("categoryleft", state == 4)
  EnableWindow("categoryright", state == 4)
end

HiscoreWindow {
  x = 0, y = 0, w = 800, h = 600,
  Picture("pics/screens/hiscores.png", 0, 0),
  Label("", "hiscorestitle", 0, 40, 800, 36, kTitleFont, 5),
  Window {
    name = "leftpanel", x = 48, y = 90, w = 364, h = 464,
    Picture("pics/panels/tall.png", 0, 0),
    ArrowButton("gamemodeleft", "left", 28, 18),
    Label("gamemode", "", 76, 18, 212, 46, kValueFont, 5),
    ArrowButton("gamemoderight", "right", 306, 18),
    Group(rows),
  },
  Window {
    name = "rightpanel", x = 428, y = 90, w = 324, h = 464,
    Picture("pics/panels/side.png", 0, 0),
    Label("local", "localscores", 12, 30, 300, 30, kValueFont, 5),
    Info("info", "hiscoreinfo", 80),
    Label("eligibleasterisk", "#*", 24, 150, 20, 24, kValueFont, 0),
    Info("eligible", "eligible", 146, 40),
    PushButton("submit", "submit", 72, 196, "normal"),
    PushButton("view", "viewonline", 72, 262, "normal"),
  },
  Window {
    name = "rightpanelsmall", x = 428, y = 90, w = 324, h = 244,
    Picture("pics/panels/sidesmall.png", 0, 0),
    Label("global", "serverscores", 12, 16, 300, 30, kValueFont, 5),
    ArrowButton("categoryleft", "left", 16, 52),
    Label("category", "", 62, 52, 200, 46, kBodyFont, 5),
    ArrowButton("categoryright", "right", 264, 52),
    Info("server", "contacting", 104),
    Info("error", "", 104),
    Info("congratulations", "congratulations", 104, 30),
    Info("dnq", "dnq", 104, 30),
    Info("yourrank", "", 134, 30),
    Info("yourrankglobalinfo", "yourrankglobalinfo", 104),
    ArrowButton("scrollup", "up", 16, 172),
    PushButton("viewlocal", "viewlocal", 72, 170, "normal"),
    ArrowButton("scrolldown", "down", 264, 172),
  },
  Label("topplayers", "topplayers", 0, 556, 800, 30, kLightValueFont, 5),
  PushButton("back", "back", 500, 480, "normal", { close = true }),
}()
