-- The score submission, over the hiscores. The game has set gNameEdit, gAccountEdit,
-- gPassEdit, gRemember and gEligibleScore; an account and its password send the score under
-- that account, the name alone sends it anonymously.
local function Send()
  SubmitToServer(GetLabel("nameedit"), GetLabel("accountedit"), GetLabel("passedit"), GetButtonToggleState("remember"))
end

-- The form while the player fills it in; the "sending" text while the score is on its way.
function SwitchModes(sending)
  EnableWindow("form", not sending)
  EnableWindow("submittoserver", not sending and (GetLabel("nameedit") ~= "" or GetLabel("accountedit") ~= ""))
  EnableWindow("cancel", not sending)
  EnableWindow("submitconnect", sending)
  EnableWindow("submiterror", false)
  EnableWindow("submiterrorok", false)
end

Group {
  Picture("pics/panels/medium.png", 148, 128),
  Label("", "submittitle", 160, 138, 480, 58, kTitleFont, 5),
  Label("eligiblescore", "", 180, 204, 440, 24, kBodyFont, 5),
  Window {
    name = "form", x = 0, y = 0, w = 800, h = 600,
    Label("", "yourname", 180, 240, 110, 42, kBodyFont, 4),
    TextField("nameedit", 296, 240, { length = 20 }),
    Label("", "account", 180, 288, 110, 42, kBodyFont, 4),
    TextField("accountedit", 296, 288, { length = 20 }),
    Label("", "password", 180, 336, 110, 42, kBodyFont, 4),
    TextField("passedit", 296, 336, { length = 20, password = true }),
    CheckBox("remember", "remember", 180, 384),
  },
  Label("submitconnect", "sending", 180, 270, 440, 60, kBodyFont, 5),
  Label("submiterror", "", 180, 250, 440, 110, kBodyFont, 5),
  PushButton("submittoserver", "send", 210, 410, "normal", { default = true, command = Send }),
  PushButton("cancel", "cancel", 410, 410, "normal", { close = true }),
  PushButton("submiterrorok", "ok", 310, 410, "normal", { close = true }),
}()

SetLabel("eligiblescore", _GetString("yourscore", tostring(gEligibleScore), "", "", "", ""))
SetLabel("nameedit", gNameEdit)
SetLabel("accountedit", gAccountEdit)
SetLabel("passedit", gPassEdit)
SetButtonToggleState("remember", gRemember)
gPassEdit = nil
RealSetFocus("nameedit")
