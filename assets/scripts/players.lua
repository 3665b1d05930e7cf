-- The player screen: up to ten profiles as radio rows, a field for a name, and buttons to add,
-- rename and delete a profile and to play as the chosen one. The buttons' commands do the
-- work while the screen waits.
local kRows = 10

-- Called by the player window with the current player, the number of players and their
-- names (at most ten), also while the window is being built.
function UpdatePlayerChoices(current, count, names)
  for i = 0, kRows - 1 do
    local name = names[i + 1]
    EnableWindow("button" .. i, name ~= nil)
    if name then
      SetLabel("button" .. i, EscapeMarkup(name))
      if i == current then SetButtonToggleState("button" .. i, true) end
    end
  end
  EnableWindow("noplayers", count == 0)
  EnableWindow("rename", count > 0)
  EnableWindow("delete", count > 0)
end

-- The name typed into the field, when it can name a new player; the reason shows otherwise.
local function NewName()
  local name = GetLabel("newname")
  if name == "" then return nil end
  if IsNameInUse(name) then
    EnableWindow("nameinuse", true)
    return nil
  end
  EnableWindow("nameinuse", false)
  SetLabel("newname", "")
  EnableWindow("add", false)
  return name
end

-- A click on a button takes the keys from the field; the commands that leave the screen up
-- give them back, so the player can type on.
local function Add()
  local name = NewName()
  if name then
    CreateNewUser(name)
    SetPlayerChoices()
  end
  SetFocus("newname")
end

local function Rename()
  local chosen = GetCurrentSelectedUser()
  if chosen < 0 then return end
  local name = NewName()
  if name then
    SetCurrentUser(chosen)
    ChangeCurrentUserName(name)
    SetPlayerChoices()
  end
  SetFocus("newname")
end

local function Delete()
  local chosen = GetCurrentSelectedUser()
  if chosen >= 0 then
    DeleteUser(chosen)
    SetPlayerChoices()
  end
end

-- A name typed but not added yet is the new player; without any player the screen stays.
local function Play()
  local name = NewName()
  if name then
    CreateNewUser(name)
  elseif GetCurrentSelectedUser() >= 0 then
    SetCurrentUser(GetCurrentSelectedUser())
  end
  if GetNumUsers() > 0 then
    CloseWindow()
  else
    SetFocus("newname")
  end
end

local rows = { BeginGroup() }
for i = 0, kRows - 1 do
  local column = 0
  if i >= 5 then column = 1 end
  table.insert(rows, Button {
    name = "button" .. i, x = 134 + 276 * column, y = 166 + 36 * (i - 5 * column), type = kRadio, scale = 0.8,
    graphics = { "pics/ui/row_off.png", "pics/ui/row_on.png", "pics/ui/row_off_over.png", "pics/ui/row_on_over.png" },
    sound = kClickSound,
    Text { name = "label", label = "", x = 30, y = 0, w = 220, h = 32, flags = 4, font = kBodyFont },
  })
end

Group {
  Picture("pics/screens/players.png", 0, 0),
  Picture("pics/panels/large.png", 108, 78),
  Label("", "playerstitle", 120, 98, 560, 54, kTitleFont, 5),
  -- Below the field and the buttons, which lie inside its rectangle: a click on them reaches
  -- them first (and the field takes the keys).
  ChoosePlayerWindow {
    x = 0, y = 0, w = 800, h = 420,
    Group(rows),
  },
  Label("noplayers", "noplayers", 134, 200, 532, 60, kBodyFont, 5),
  Label("", "newplayer", 134, 328, 320, 22, kSmallFont, 0),
  TextField("newname", 134, 350, { enablewindow = "add" }),
  PushButton("add", "add", 466, 350, "small", { command = Add }),
  Label("nameinuse", "nameinuse", 134, 394, 532, 22, kSmallFont, 0),
  PushButton("play", "play", 134, 430, "normal", { default = true, scale = 0.9, command = Play }),
  PushButton("rename", "rename", 319, 430, "normal", { scale = 0.9, command = Rename }),
  PushButton("delete", "delete", 504, 430, "normal", { scale = 0.9, command = Delete }),
}()

-- The player window showed the choices while it was built, before the buttons after it.
SetPlayerChoices()
EnableWindow("nameinuse", false)
EnableWindow("add", false)
SetFocus("newname")
