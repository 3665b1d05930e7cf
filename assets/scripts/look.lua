-- The game's look, shared by every screen: fonts and colours, and the widgets built the same
-- way everywhere (buttons with their three or four pictures, radio rows, check boxes, text
-- fields, sliders). Run once by the main loop; it only defines globals.

kInk = Color(35, 40, 74)
kLight = Color(255, 247, 230)
kTeal = Color(19, 94, 100)

kTitleFont = { "fonts/arialbold", 26, kLight }
kLabelFont = { "fonts/arialbold", 20, kLight }
kBodyFont = { "fonts/arial", 18, kInk }
kSmallFont = { "fonts/arial", 15, kInk }
kValueFont = { "fonts/arialbold", 22, kInk }
kLightBodyFont = { "fonts/arial", 18, kLight }
kLightValueFont = { "fonts/arialbold", 22, kLight }

kClickSound = "audio/sfx/button_press.ogg"
kRolloverSound = "audio/sfx/button_rollover.ogg"

-- Sizes of the push buttons' pictures.
kButtonSizes = {
  wide = { 260, 56 },
  normal = { 180, 50 },
  small = { 120, 42 },
}

-- A picture at x, y.
function Picture(image, x, y, name)
  return Bitmap { name = name, image = image, x = x, y = y }
end

-- A text window; the label is a string-table key ("" for a text the game writes).
function Label(name, label, x, y, w, h, font, flags)
  return Text { name = name, label = label, x = x, y = y, w = w, h = h, font = font, flags = flags or 0 }
end

-- The picture of a push button's look: "pics/ui/button_" size "_" look ".png".
function ButtonPicture(size, look)
  return "pics/ui/button_" .. size .. "_" .. look
end

-- A push button of one of the sizes with its label centred on it. Extra keys of `more`
-- (command, close, default) go into the description.
function PushButton(name, label, x, y, size, more)
  local wh = kButtonSizes[size]
  local t = {
    name = name, x = x, y = y, type = kPush,
    graphics = { ButtonPicture(size, "up"), ButtonPicture(size, "pressed"), ButtonPicture(size, "over") },
    mask = ButtonPicture(size, "mask"),
    sound = kClickSound, rolloversound = kRolloverSound,
    Text { name = "label", label = label, x = 0, y = 0, w = wh[1], h = wh[2] - 4, flags = 5, font = kLabelFont },
  }
  if more then
    for key, value in pairs(more) do t[key] = value end
  end
  return Button(t)
end

-- A round arrow button ("left", "right", "up", "down").
function ArrowButton(name, direction, x, y, command)
  local base = "pics/ui/arrow_" .. direction
  return Button {
    name = name, x = x, y = y, type = kPush, command = command,
    graphics = { base .. "_up", base .. "_pressed", base .. "_over" },
    mask = "pics/ui/arrow_mask.png", sound = kClickSound, rolloversound = kRolloverSound,
  }
end

-- A radio button with its caption on the right (none for a width of 0); a group starts with
-- BeginGroup().
function RadioButton(name, label, x, y, captionWidth, more)
  local t = {
    name = name, x = x, y = y, type = kRadio,
    graphics = { "pics/ui/radio_off.png", "pics/ui/radio_on.png", "pics/ui/radio_off_over.png",
                 "pics/ui/radio_on_over.png" },
    mask = "pics/ui/radio_mask.png", sound = kClickSound,
  }
  if more then
    for key, value in pairs(more) do t[key] = value end
  end
  if captionWidth == 0 then return Button(t) end
  return Group {
    Button(t),
    Label("", label, x + 42, y, captionWidth or 90, 36, kBodyFont, 4),
  }
end

-- A check box with its caption on the right.
function CheckBox(name, label, x, y, command)
  return Group {
    Button {
      name = name, x = x, y = y, type = kToggle, command = command,
      graphics = { "pics/ui/check_off.png", "pics/ui/check_on.png", "pics/ui/check_off_over.png",
                   "pics/ui/check_on_over.png" },
      sound = kClickSound,
    },
    Label("", label, x + 45, y, 180, 36, kBodyFont, 4),
  }
end

-- A text field on its background picture.
function TextField(name, x, y, more)
  local t = { name = name, x = x + 12, y = y + 9, w = 296, h = 26, font = kBodyFont, length = 16 }
  if more then
    for key, value in pairs(more) do t[key] = value end
  end
  return Group {
    Picture("pics/ui/field.png", x, y),
    TextEdit(t),
  }
end

-- A horizontal slider `w` wide, its value 0 .. 1.
function VolumeSlider(name, x, y, w)
  return Slider {
    name = name, x = x, y = y, w = w, h = 30, hslider = true,
    railtop = "pics/ui/slider_end.png", railmid = "pics/ui/slider_rail.png", railbot = "pics/ui/slider_end.png",
    sliderimage = "pics/ui/slider_knob.png", sliderrollimage = "pics/ui/slider_knob_over.png",
  }
end

-- Waits for a press of one of the named buttons and returns its name. A dialog that closes
-- meanwhile returns "close"; the close is kept for the DoModal that waits for it.
function WaitForButton(names)
  while true do
    local message = WaitForMessage()
    if message then
      gLastMessage = message
      if message.type == kButtonPress and names[message.name] then
        return message.name
      end
      if message.type == kModalClosed then
        gClosedWindows[message.name] = true
        return "close"
      end
    end
  end
end
