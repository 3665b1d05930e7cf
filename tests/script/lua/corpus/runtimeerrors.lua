-- Every kind of run-time error with its exact text: what the message names (locals, globals,
-- fields, methods; never upvalues), argument errors and the name they give the function,
-- and the errors of the interpreter itself.
local function try(f, ...)
  local ok, message = pcall(f, unpack(arg))
  print(message)
end

-- the value an operation is about, named as the code reached it
local up
local t = {inner = {}}
local key = "inner"
try(function() up() end)
try(function() return up.x end)
try(function() return up + 1 end)
try(function() return up .. "" end)
try(function() local l; l() end)
try(function() local l; return l.x end)
try(function() local l = {}; return l[1].x end)
try(function() return t[key].x.y end)
try(function() return t.inner[1].y end)
try(function() return t.inner.none.y end)
try(function() t.inner:none() end)
try(function() local a = t.inner.none; local b = a; b() end)
try(function() nothing() end)
try(function() return nothing.x end)
try(function() nothing.x = 1 end)
try(function() return -nothing end)
try(function() return 1 + {} end)
try(function() return {} + 1 end)
try(function() return "a" + 1 end)
try(function() return "10" + true end)
try(function() return "x" .. {} .. "y" end)
try(function() return {} .. "x" end)
try(function() return 1 .. nil end)
try(function() return (nil)() end)
try(function() return ("x")() end)
try(function() local s = "x"; return s:nomethod() end)

-- comparisons
try(function() return 1 < "1" end)
try(function() return {} < {} end)
try(function() return {} <= 1 end)
try(function() return nil > false end)
try(function() return print < print end)

-- numeric for loops check their values before and while they run
local minus = function(a, b) return "x" end
try(function() for i = setmetatable({}, {__sub = minus}), 2 do end end)
try(function() for i = 1, "x" do end end)
try(function() for i = setmetatable({}, {__sub = function() return 0 end}), 2, "x" do end end)
try(function() for i = nil, 2 do end end)
try(function() for i = 1, 2, nil do end end)

-- tables and metatables
try(function() local u = {}; u[nil] = 1 end)
try(function() local u = {}; u[0 / 0] = 1 end)
try(function() local u = setmetatable({}, {}); getmetatable(u).__index = u; return u.x end)
try(function() local u = setmetatable({}, {}); getmetatable(u).__newindex = u; u.x = 1 end)
try(next, {}, "no such key")
try(function() return next({}, 1) end)

-- the power operator is the global __pow
local savedPow = __pow
__pow = 1
try(function() return 2 ^ 2 end)
__pow = savedPow

-- argument errors name the function as the call site does, else by the global holding it
try(rawequal, 1)
try(setmetatable, 1)
try(string.rep)
try(function() string.rep() end)
try(function() local rep = string.rep; rep() end)
try(function() local s = {}; string.len(s) end)
try(function() return ("x"):rep({}) end)
try(function() return ("x").rep() end)
try(function() local o = {f = string.sub}; o:f() end)
try(function() return tostring() end)
try(function() return coroutine.create(print) end)
try(function() return coroutine.resume(1) end)
try(function() return coroutine.status() end)
try(function() return table.getn(1) end)
try(function() return math.max() end)
try(function() return string.format("%d") end)
try(function() return string.format("%1$d", 1) end)
try(function() return string.char(-1) end)
try(function() return string.gsub("x", "x", {}) end)
try(function() return string.dump(print) end)
try(function() return string.dump(function() return up end) end)
try(function() return loadstring() end)
try(function() return setfenv(print, {}) end)
try(function() return setfenv(1, 1) end)
try(function() return getfenv(-1) end)
try(function() return getfenv(100) end)
try(function() return require() end)
try(function() return dofile("no such file.lua") end)
try(function() return unpack() end)
try(function() return assert(nil, "told") end)
try(function() error() end)
try(function() error("with level 2", 2) end)

-- coroutines
local co = coroutine.create(function() return 1 end)
coroutine.resume(co)
print(coroutine.resume(co))
print(coroutine.resume(coroutine.create(function() error("inside") end)))
local self
self = coroutine.create(function() return coroutine.resume(self) end)
print(coroutine.resume(self))
try(coroutine.yield, 1)
print(coroutine.resume(coroutine.create(function() return pcall(coroutine.yield, 1) end)))
print(coroutine.status(co), coroutine.status(self))

-- deep recursion
local function down() return 1 + down() end
try(down)
local deep = setmetatable({}, {})
getmetatable(deep).__index = function(u, k) return u[k] end
try(function() return deep.x end)
print(xpcall(function() error("first") end, function(m) error("again") end))
-- calls nest about 4000 deep before the stack overflows
local function depth(n) if n == 0 then return 0 end return 1 + depth(n - 1) end
print(pcall(depth, 3000))
print(pcall(depth, 5000))
