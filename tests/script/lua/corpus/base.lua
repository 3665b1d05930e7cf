-- The base library apart from errors: require, dofile, loadfile, loadstring, environments,
-- print and tostring, and the functions that only newer versions of the language have.
LUA_PATH = "modules/?.lua"
local counter = require("counter")
print(type(counter), counter.name, counter.twice(21), loadCount)
print(require("counter") == counter, loadCount, _LOADED["counter"] == counter)
print(require("silent"), silentLoaded, _LOADED["silent"])
print(pcall(require, "nowhere"))
print(pcall(require, "broken"))
print(pcall(require, "failing"))
print(_REQUIREDNAME)
LUA_PATH = "nothing/?.lua;modules/?.lua"
_LOADED["counter"] = nil
print(require("counter") ~= counter, loadCount)

-- dofile and loadfile
print(dofile("modules/values.lua"))
local chunk = loadfile("modules/values.lua")
print(type(chunk), chunk())
print(loadfile("modules/missing.lua"))
print(pcall(dofile, "modules/missing.lua"))
print(pcall(dofile, "modules/broken.lua"))

-- loadstring: a chunk is a function of its own, run in the globals
local f = loadstring("local a, b = 1, 2; return a + b, type(arg)")
print(f())
local g = loadstring("counterValue = (counterValue or 0) + 1; return counterValue")
g(); g()
print(g(), counterValue)
print(loadstring("return")())
print(type(loadstring("")))

-- environments of functions
local function readX() return x end
setfenv(readX, {x = "from its own table"})
print(readX(), x, getfenv(readX).x)
print(getfenv() == _G, getfenv(0) == _G, getfenv(1) == _G, getfenv(print) == _G)
local function isolated()
  setfenv(1, {print = print})
  y = "inside"
  print(y, tostring)
end
isolated()
print(y)
local function nested() local env = getfenv(2); return env end
local function caller() local env = nested(); return env end
setfenv(caller, {getfenv = getfenv})
print(caller() == getfenv(caller))
-- a level lost to a tail call has no function, hence no environment
local function tailNested() return getfenv(2) end
local function tailCaller() return tailNested() end
print(pcall(tailCaller))
local guarded = function() end
setfenv(guarded, {__fenv = "guarded"})
print(getfenv(guarded))
print(pcall(setfenv, guarded, {}))
print(pcall(setfenv, print, {}))
print(pcall(function() return getfenv(-1) end))
print(pcall(function() return getfenv(100) end))

-- print and tostring
print(1, "two", nil, true, 3.5)
print()
local shown = setmetatable({}, {__tostring = function() return 42 end})
print(shown)
local bad = setmetatable({}, {__tostring = function() return {} end})
print(pcall(print, bad))
local oldTostring = tostring
tostring = function(v) return "<" .. oldTostring(v) .. ">" end
print(1, nil)
tostring = oldTostring
print(pcall(print, 1))
-- print writes each text up to its first zero byte
print("before\0after", 1)

-- pairs hands out the global next as it is when pairs is called; ipairs is its own iterator
local iter, state, start = ipairs({"a"})
print(iter == ipairs, start, iter(state, start))
print(pairs({}) == next)
local savedNext = next
next = function() return nil end
local visits = 0
for _ in pairs({1, 2, 3}) do visits = visits + 1 end
next = savedNext
print(visits)

-- unpack and assert return values
print(unpack({1, 2, 3}), unpack({}))
print(assert(1, "unused"), assert("value"))

-- functions of later versions of the language are not here
print(select, string.match, string.gmatch, table.maxn, math.fmod, load, string.reverse, math.modf,
      math.huge, coroutine.running, newproxy, package, module)
