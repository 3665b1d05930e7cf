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
  Label("eligiblescore", "", 180, 200, 440, 24, kBodyFont, 5),
  Window {
    name = "form", x = 0, y = 0, w = 800, h = 600,
    Label("", "yourname", 180, 226, 110, 42, kBodyFont, 4),
    TextField("nameedit", 296, 226, { length = 20 }),
    Label("", "account", 180, 268, 110, 42, kBodyFont, 4),
    TextField("accountedit", 296, 268, { length = 20 }),
    Label("", "password", 180, 310, 110, 42, kBodyFont, 4),
    TextField("passedit", 296, 310, { length = 20, password = true }),
    CheckBox("remember", "remember", 180, 356),
  },
  Label("submitconnect", "sending", 180, 270, 440, 60, kBodyFont, 5),
  Label("submiterror", "", 180, 250, 440, 110, kBodyFont, 5),
  PushButton("submittoserver", "send", 210, 400, "normal", { default = true, command = Send }),
  PushButton("cancel", "cancel", 410, 400, "normal", { close = true }),
  PushButton("submiterrorok", "ok", 310, 400, "normal", { close = true }),
}()

SetLabel("eligiblescore", GetString("yourscore", tostring(gEligibleScore)))
SetLabel("nameedit", gNameEdit)
SetLabel("accountedit", gAccountEdit)
SetLabel("passedit", gPassEdit)
SetButtonToggleState("remember", gRemember)
gPassEdit = nil
SetFocus("nameedit")
