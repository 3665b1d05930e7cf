-- The credits, scrolling in a panel under the logo.
Group {
  Picture("pics/screens/credits.png", 0, 0),
  Picture("pics/logo.png", 160, 24),
  Picture("pics/panels/medium.png", 60, 168),
  Label("", "creditstitle", 72, 178, 480, 58, kTitleFont, 5),
  CreditsWindow {
    x = 72, y = 240, w = 480, h = 250, file = "credits.txt",
    font = "fonts/arial", fontsize = 20, columngap = 20, columnwidth = 220, time = 40000, intropause = 1500,
    fontcolor = kInk, headercolor = kTeal,
  },
  PushButton("back", "back", 580, 520, "normal", { close = true }),
}()
