-- A screen for the harness's own suite: a button that counts its clicks in a label, an entry
-- whose text the script echoes when Return is pressed, and a dialog that covers them both.
Window{ name = 'testscreen', x = 0, y = 0, w = 800, h = 600,
  Bitmap{ name = 'sky', image = 'pics/screens/menu.png' },
  Text{ name = 'count', label = '0', x = 40, y = 30, w = 300, h = 40, font = { 'fonts/arialbold', 28 } },
  Button{ name = 'press', x = 300, y = 200, w = 200, h = 60,
    graphics = { 'pics/ui/button_normal_up.png', 'pics/ui/button_normal_pressed.png', 'pics/ui/button_normal_over.png' },
    Text{ name = 'presslabel', label = 'Press', w = 200, h = 60, flags = 5, font = { 'fonts/arialbold', 20 } } },
  TextEdit{ name = 'entry', x = 300, y = 320, w = 200, h = 30, length = 12, font = { 'fonts/arial', 20 } },
  Text{ name = 'echo', label = '', x = 300, y = 370, w = 400, h = 30, font = { 'fonts/arial', 20 } },
  Button{ name = 'cover', x = 40, y = 500, w = 120, h = 40, Text{ label = 'Cover', w = 120, h = 40 } },
}()

return function()
  local count = 0
  while true do
    local m = WaitForMessage()
    if m and m.type == kButtonPress and m.name == 'press' then
      count = count + 1
      SetLabel('count', tostring(count))
    elseif m and m.type == kButtonPress and m.name == 'cover' then
      PushModal('cover')
      Window{ name = 'dialog', x = 200, y = 150, w = 400, h = 300,
        Button{ name = 'uncover', x = 140, y = 220, w = 120, h = 40, close = true, Text{ label = 'Close', w = 120, h = 40 } },
      }()
    elseif m and m.type == kDefaultAction or (m and m.type == kPressAnyKey and m.name == 'raw:\r') then
      SetLabel('echo', GetLabel('entry'))
    end
  end
end
