-- An object referenced only from a stack slot of a function that has returned is garbage.
local weak = setmetatable({}, {__mode = "k"})
local function fill(t) for i = 1, 10 do t[{}] = i end end
fill(weak)
collectgarbage()
local survivors = 0
for _ in pairs(weak) do survivors = survivors + 1 end
print(survivors)
