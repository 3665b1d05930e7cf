-- The command line reaches the script as the global table `arg': the script's own name at 0,
-- the interpreter before it, the arguments from 1 on, and their count in n.
print(arg.n, arg[1], arg[2], arg[3], arg[4])
print(type(arg[0]), type(arg[-1]), arg[-2])
local sum = 0
for i = 1, arg.n do sum = sum + (tonumber(arg[i]) or 0) end
print(sum)
-- a function's own `arg' hides the global one
local function f(...) return arg.n end
print(f(), f(1, 2), arg.n)
