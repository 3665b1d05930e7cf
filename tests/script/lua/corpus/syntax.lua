-- A syntax error stops the chunk before anything runs.
print("never")
x = = 2
