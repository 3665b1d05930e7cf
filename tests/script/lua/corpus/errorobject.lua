-- An error object that is not a string reaches the top level.
print("raising a table")
error({code = 1})
