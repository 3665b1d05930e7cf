-- "%%" in a library error message is a single percent sign.
print(pcall(string.find, "abc", "%"))
