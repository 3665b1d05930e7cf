-- The dialog library: the script layer under every window description and dialog flow.
-- Built into the program as a compiled chunk and run once by the window script, after the
-- window functions exist. It keeps no state outside its globals.
--
-- A description table's keyed entries are the window's layout and widget keys; its array
-- entries are steps, functions of no arguments called in order while the window is the
-- current creation parent.

LUA_PATH = "?;../?;../../?"

kPush = 0
kToggle = 1
kRadio = 2

kHAlignLeft = 0
kHAlignCenter = 1
kHAlignRight = 2
kVAlignTop = 0
kVAlignCenter = 4
kVAlignBottom = 8

kAllLayers = -1
kCenter = 80000
kMax = 160000
kDefault = 128

kPushButtonAlignment = kHAlignCenter + kVAlignCenter
kRadioButtonAlignment = kHAlignLeft + kVAlignCenter
kToggleButtonAlignment = kHAlignCenter + kVAlignCenter

kCloseWindow = 1
kDefaultAction = kCloseWindow + 1
kButtonPress = kDefaultAction + 1
kPressAnyKey = kButtonPress + 1
kQuitNow = kPressAnyKey + 1
kModalClosed = kQuitNow + 1

gReturnValue = nil

kCheatMode = "cheatmode"
kComputerId = "computerid"
kInstallKey = "installkey"
kGameName = "gamename"
kGameVersion = "version"
kEncryptionKey = "encryptionkey"
kHiscoreLocalOnly = "hiscorelocal"
kHiscoreAnonymous = "hiscoreanon"

idtable = {}
gParent = {}
gCurrentDefaultStyle = {}
gCurID = 100
gBeginGroup = 0

-- Style chains are built by scripts and may loop back on themselves (a style appended twice
-- becomes its own parent); a lookup gives up after this many tables, as the engine's does.
local kMaxStyleDepth = 64

function Color(r, g, b, a)
  return { r / 255, g / 255, b / 255, a and a / 255 or 1 }
end

function FColor(r, g, b, a)
  return { r, g, b, a or 1 }
end

function Push(w)
  table.insert(gParent, 1, w)
end

function Pop()
  table.remove(gParent, 1)
end

-- Creates the window of a description table under the current parent, builds its children
-- and finishes it. The table's beginGroup is always replaced: a pending BeginGroup() step
-- decides it.
function DoWindow(t)
  t.beginGroup = gBeginGroup
  gBeginGroup = 0
  GenericCreate(t)
  MakeDialog(t)
  PopWindow()
end

function DoDialogCommand(i, f)
  f()
end

-- Runs the construction steps of a table (its array entries) with the window being built as
-- the parent; styles set by the steps end with the table.
function MakeDialog(t)
  local savedStyle = gCurrentDefaultStyle
  if t.name and t.name ~= "" then
    SetWindowName(t.name)
  end
  table.foreachi(t, DoDialogCommand)
  typename = t.typename
  SetDefaultStyle(savedStyle)
  if typename then
    PostCreate(t, typename)
  end
end

function Creating(name, t)
end

function SetBeginGroup()
  gBeginGroup = 1
end

-- A step: the next window created starts a group of radio buttons.
function BeginGroup()
  return SetBeginGroup
end

-- The table's own entry for the key; else, with followParent, the entry along the table's
-- parent chain, and without it the entry along the current default style's chain. An entry
-- that is false counts as missing.
function GetTag(t, key, followParent)
  if t[key] then
    return t[key]
  end
  local level
  if followParent then
    level = t.parent
  else
    level = gCurrentDefaultStyle
  end
  for depth = 1, kMaxStyleDepth do
    if type(level) ~= "table" then
      return nil
    end
    if level[key] then
      return level[key]
    end
    level = level.parent
  end
  return nil
end

function SetDefaultStyle(s)
  gCurrentDefaultStyle = s
end

function SetStyle(s)
  return function() SetDefaultStyle(s) end
end

-- A step: the style applies on top of the current one, which it falls back to.
function AppendStyle(s)
  return function()
    s.parent = gCurrentDefaultStyle
    SetDefaultStyle(s)
  end
end

function SetFocus(name)
  RealSetFocus(name)
end

function SetDefault(x)
  return function() end
end

-- Positions of n windows spread evenly over the width of the window just created.
function DistributeX(n)
  divisor = n + 1
  d = {}
  for i = 1, n do
    d[i] = i / divisor * gDialogWidth
  end
  return d
end

function DistributeY(n)
  local positions = {}
  for i = 1, n do
    positions[i] = i / (n + 1) * gDialogHeight
  end
  return positions
end

-- Waits until the dialog of that id has closed. A close that a wait nested in a command saw
-- first was noted in gClosedWindows and counts as well, also before any wait.
function WaitForCloseMessage(id)
  while true do
    if gClosedWindows[id] then
      gClosedWindows[id] = nil
      return
    end
    local message = WaitForMessage()
    if message then
      gLastMessage = message
      if message.type == kModalClosed then
        if message.name == id then
          return
        end
        gClosedWindows[message.name] = true
      end
    end
  end
end

-- Opens the dialog described by the file and waits until it closes; returns what the dialog
-- passed to ModalReturn.
function DoModal(file)
  local id = PushModal(file)
  ReadFile(file)
  DoFitToChildren()
  WaitForCloseMessage(id)
  local result = gReturnValue
  gReturnValue = nil
  return result
end

-- Opens the window described by the file and runs the message loop until it is gone.
function DoMainWindow(file)
  PushModal(file)
  local depth = GetWindowDepth()
  ReadFile(file)
  DoFitToChildren()
  while true do
    local message = WaitForMessage()
    if message then
      gLastMessage = message
    end
    if GetWindowDepth() < depth then
      return
    end
  end
end

function ModalReturn(v)
  gReturnValue = v
end

-- Plays the movie over the whole window until it ends or, when it cannot play, shows the
-- image for ms milliseconds. A key or a click ends either early unless the current style
-- says "disableAbort"; "translate", "allowInput" and "splashoverlay" come from it too.
function DisplaySplash(movie, image, ms)
  local id = PushModal("DisplaySplash")
  local translate = GetTag({}, "translate") or false
  local allowInput = GetTag({}, "allowInput") or false
  inMovie = StartMovie(movie, translate, allowInput)
  local stop = GetTimer() + ms
  local disableAbort = GetTag({}, "disableAbort") or false
  if not inMovie then
    local overlay = GetTag({}, "splashoverlay") or Group({})
    if not image then
      -- Nothing to show: the splash's dialog goes again rather than cover the screen.
      PopModal(id)
      return
    end
    MakeDialog({ Bitmap({ name = "splashimage", image = image, overlay }) })
    UpdateWindow()
    Pause(50)
    UpdateWindow()
    Pause(50)
    if not ImageLoaded("splashimage") then
      PopModal(id)
      return
    end
  end
  while true do
    local message = WaitForMessage(1)
    if not inMovie and GetTimer() > stop then
      break
    end
    if message then
      if message.type == kCloseWindow then
        break
      end
      if message.type == kModalClosed and message.name == id then
        break
      end
      if message.type == kPressAnyKey and not disableAbort then
        break
      end
    end
    if inMovie and not IsMoviePlaying() then
      break
    end
  end
  if inMovie then
    StopMovie()
  end
  PopModal(id)
end

-- Takes every message that is waiting and forgets them, with the queued messages and
-- commands.
function FlushMessages()
  while HandleGetMessage(1) do
  end
  gCommandQueue = {}
  gMessageQueue = {}
end

-- The next message: one put back on the queue first (the last one put back comes first),
-- else the next that arrives, nil after the time-out. A button's command, or one queued
-- while the script was busy, runs on the way, in this coroutine, so that it may open a
-- dialog and wait in turn. It runs unprotected because a protected call cannot wait; an
-- error in a command ends the script's coroutine (the engine logs it).
function WaitForMessage(timeout, skipQueue)
  if not skipQueue and table.getn(gMessageQueue) > 0 then
    return table.remove(gMessageQueue)
  end
  local message, command = HandleGetMessage(timeout)
  if command then
    gYieldResult = command()
  elseif table.getn(gCommandQueue) > 0 then
    gYieldResult = table.remove(gCommandQueue)()
  end
  return message
end

-- Lets one pass of the program go by.
function Yield()
  return coroutine.yield()
end

-- Runs the script file of the assets folder and returns its results. The file is called
-- from here, not from a C function, so that it may wait for messages; a file that does not
-- load raises its error here.
function ReadFile(f)
  local chunk, message = loadfile("assets/" .. f)
  if not chunk then
    error(message, 0)
  end
  return chunk()
end

-- Closes the dialog being built, with v as its result when v is set.
function CloseWindow(v)
  PostMessage(CreateCloseMessage())
  if v then
    ModalReturn(v)
  end
end

function CustomCreator(x)
end

-- The string table's text for the key with up to five arguments.
function GetString(key, a1, a2, a3, a4, a5)
  return _GetString(key, a1 or "", a2 or "", a3 or "", a4 or "", a5 or "")
end

function SetBitmap(name, image, scale)
  _SetBitmap(name, image, scale or 1)
end

function PopModal(name)
  DoPopModal(name)
end

-- Replaces the contents of the top dialog by those the file describes.
function SwapToModal(file)
  ClearModalChildren()
  ReadFile(file)
  DoFitToChildren()
end

-- Opens the dialog whose script is entry 1 of the table, which the script reads as
-- gDialogTable, and waits until it closes; returns the dialog's result.
function DisplayDialog(t)
  local s = t[1]
  if not s or s == "" then
    DebugOut("DisplayDialog called with empty script; aborting")
    return
  end
  local id = PushModal(s)
  gDialogTable = t
  ReadFile(s)
  WaitForCloseMessage(id)
  local result = gReturnValue
  gReturnValue = nil
  return result
end

function SelectLayer(n)
  return function() DoSelectLayer(n) end
end

-- A step: the table's steps run under the current parent, without a window of their own.
function Group(t)
  return function() MakeDialog(t) end
end

function FitToChildren()
  return function() DoFitToChildren() end
end

-- Waits ms milliseconds; with anyKeyBreaks a key or a click ends the wait. Other messages
-- that come meanwhile are put back on the queue for the next WaitForMessage.
function Pause(ms, anyKeyBreaks)
  local stop = GetTimer() + ms
  while GetTimer() < stop do
    local message = WaitForMessage(stop - GetTimer(), true)
    if message then
      if anyKeyBreaks and message.type == kPressAnyKey then
        return
      end
      table.insert(gMessageQueue, message)
    end
  end
end

gClosedWindows = {}
gCommandQueue = {}
gMessageQueue = {}
gDialogTable = {}
