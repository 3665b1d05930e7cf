-- The dialog library: the script layer under every window description and dialog flow.
-- Built into the program as a compiled chunk and run once by the window script, after the
-- window functions exist. It keeps no state outside its globals.
--
-- This part holds what the engine's own window functions rely on: the constants, building a
-- window from its description table (with styles and radio groups), the message loop over
-- HandleGetMessage and the modal dialog it closes with.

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

-- Creates the window of a description table under the current parent, builds its children
-- and finishes it.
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

function SetDefaultStyle(s)
  gCurrentDefaultStyle = s
end

function SetStyle(s)
  return function() SetDefaultStyle(s) end
end

function AppendStyle(s)
  return function()
    s.parent = gCurrentDefaultStyle
    SetDefaultStyle(s)
  end
end

function WaitForCloseMessage(id)
  while true do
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
    if gClosedWindows[id] then
      gClosedWindows[id] = nil
      return
    end
  end
end

function DoModal(file)
  local id = PushModal(file)
  ReadFile(file)
  DoFitToChildren()
  WaitForCloseMessage(id)
  local result = gReturnValue
  gReturnValue = nil
  return result
end

function ModalReturn(v)
  gReturnValue = v
end

-- The next message: one put back on the queue first (the last one put back comes first),
-- else the next that arrives, nil after the time-out. A button's command, or one queued
-- while the script was busy, runs on the way.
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

function Yield()
  return coroutine.yield()
end

function ReadFile(f)
  return dofile("assets/" .. f)
end

function CloseWindow(v)
  PostMessage(CreateCloseMessage())
  if v then
    ModalReturn(v)
  end
end

gClosedWindows = {}
gCommandQueue = {}
gMessageQueue = {}
gDialogTable = {}
