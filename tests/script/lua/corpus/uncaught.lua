print("before the failure")
local t = nil
t.x = 1
print("never")
