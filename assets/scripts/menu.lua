-- The main menu, built on the root screen: the menu window plays the menu music and greets
-- the current player. The file waits for a choice and returns the name of the button pressed.
MainMenu {
  x = 0, y = 0, w = 800, h = 600,
  Picture("pics/screens/menu.png", 0, 0),
  Picture("pics/logo.png", 160, 28),
  Label("welcome", "", 100, 188, 600, 28, kLabelFont, 5),
  PushButton("newgame", "newgame", 270, 236, "wide"),
  PushButton("options", "options", 270, 300, "wide"),
  PushButton("hiscores", "hiscores", 270, 364, "wide"),
  PushButton("credits", "credits", 270, 428, "wide"),
  PushButton("quit", "quit", 270, 492, "wide"),
  PushButton("changeplayer", "changeplayer", 640, 540, "small"),
}()
DoFitToChildren()

return WaitForButton({ newgame = true, options = true, hiscores = true, credits = true, quit = true,
                       changeplayer = true })
