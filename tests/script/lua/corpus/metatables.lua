-- Metatables and every metamethod a script can set.
local log = {}
local function note(s) table.insert(log, s) end

local V = {}
V.__index = V
local function vec(x, y) return setmetatable({x = x, y = y}, V) end
V.__add = function(a, b)
  if type(a) == "number" then return vec(a + b.x, a + b.y) end
  if type(b) == "number" then return vec(a.x + b, a.y + b) end
  return vec(a.x + b.x, a.y + b.y)
end
V.__sub = function(a, b) return vec(a.x - b.x, a.y - b.y) end
V.__mul = function(a, b) return vec(a.x * b, a.y * b) end
V.__div = function(a, b) return vec(a.x / b, a.y / b) end
V.__pow = function(a, b) return vec(a.x ^ b, a.y ^ b) end
V.__unm = function(a) return vec(-a.x, -a.y) end
V.__concat = function(a, b)
  local function s(v) if type(v) == "table" then return "(" .. v.x .. "," .. v.y .. ")" end return v end
  return s(a) .. s(b)
end
V.__eq = function(a, b) note("eq"); return a.x == b.x and a.y == b.y end
V.__lt = function(a, b) note("lt"); return a.x < b.x end
V.__le = function(a, b) note("le"); return a.x <= b.x end
V.__tostring = function(v) return "vec(" .. v.x .. ", " .. v.y .. ")" end
V.__call = function(self, a, b) return self.x + a, self.y + b end
function V:len2() return self.x * self.x + self.y * self.y end

local a, b = vec(1, 2), vec(3, 4)
print(tostring(a + b), tostring(a - b), tostring(a * 2), tostring(b / 2), tostring(b ^ 2))
print(tostring(-a), tostring(10 + a), tostring(a + 10))
print(a .. b, "v=" .. a, a .. "!", 1 .. a)
print(a == vec(1, 2), a ~= vec(1, 2), a == b, a == a)
print(a < b, a > b, a <= b, a >= b)
print(table.concat(log, " "))
print(a(10, 20))
print(a:len2(), b:len2())
print(a, b)

-- __eq is not consulted for values of different types or for the same object
log = {}
print(a == 1, a == "x", rawequal(a, vec(1, 2)))
print(table.getn(log))

-- __le falls back to not (b < a) when only __lt is given
local L = {__lt = function(x, y) return x.v < y.v end}
local p, q = setmetatable({v = 1}, L), setmetatable({v = 2}, L)
print(p <= q, q <= p, p <= p)

-- __index as a table gives inheritance chains; as a function it computes values
local Base = {kind = "base", hello = function(self) return "hello from " .. self.kind end}
Base.__index = Base
local Derived = setmetatable({kind = "derived"}, Base)
Derived.__index = Derived
local obj = setmetatable({}, Derived)
print(obj.kind, obj:hello(), obj.missing, rawget(obj, "kind"))
local squares = setmetatable({}, {__index = function(t, k) note("index " .. k); return k * k end})
log = {}
print(squares[4], squares[5], rawget(squares, 4))
print(table.concat(log, ","))

-- __newindex catches only keys that are absent
local store = {}
local proxy = setmetatable({}, {
  __index = store,
  __newindex = function(t, k, v) rawset(store, k, v and v * 2) end,
})
proxy.a = 1
proxy.b = 2
print(proxy.a, proxy.b, rawget(proxy, "a"), store.a)
local direct = setmetatable({present = 1}, {__newindex = function() error("not called") end})
direct.present = 5
print(direct.present)
local redirect = {}
local viaTable = setmetatable({}, {__newindex = redirect})
viaTable.k = "v"
print(rawget(viaTable, "k"), redirect.k)

-- read-only tables
local function readonly(t)
  return setmetatable({}, {__index = t, __newindex = function(_, k) error("read-only field " .. k, 2) end})
end
local ro = readonly({x = 1})
local ok, msg = pcall(function() ro.x = 2 end)
print(ro.x, ok, string.gsub(msg, "^.-:%d+: ", ""))

-- __call with varargs
local callable = setmetatable({}, {__call = function(self, ...) return arg.n, arg[1] end})
print(callable(), callable("a", "b"))

-- __tostring is used by tostring and print; __metatable protects and disguises
local shown = setmetatable({}, {__tostring = function() return "shown!" end})
print(shown, tostring(shown))
local guarded = setmetatable({}, {__metatable = "locked"})
print(getmetatable(guarded))
print(pcall(setmetatable, guarded, {}))
local mt = {}
local plain = setmetatable({}, mt)
print(getmetatable(plain) == mt, setmetatable(plain, nil) == plain)

-- the global __pow serves `^' for numbers
print(2 ^ 10, 2 ^ -1, (-8) ^ (1 / 3) ~= (-8) ^ (1 / 3))

-- the __index of a metatable is found again after every change to the metatable
local imt = {}
local inheritor = setmetatable({}, imt)
imt.__index = {a = 1}
print(inheritor.a)
imt.__index = {a = 2}
print(inheritor.a)
for i = 1, 100 do imt[i] = i end
for i = 1, 100 do imt["key" .. i] = i end
print(inheritor.a, inheritor.key7)
rawset(imt, "__index", {a = 3})
print(inheritor.a)
imt.__index = nil
print(inheritor.a)
imt.__index = function(t, k) return "computed " .. k end
print(inheritor.a)
for i = 1, 100 do imt["key" .. i] = nil end
imt.__index = {a = 4}
print(inheritor.a, inheritor.key7)

-- the same rules hold for assignments to globals: __newindex of the globals' metatable sees
-- only names that are absent, and a globals table that serves as a metatable is read afresh
local seenNames = {}
existing = 1
setmetatable(_G, {__newindex = function(t, k, v)
  table.insert(seenNames, k)
  rawset(t, k, v)
end})
existing = 2
fresh = 1
fresh = 2
existing = nil
existing = 3
print(existing, fresh, table.concat(seenNames, " "))
setmetatable(_G, nil)
local globalsInheritor = setmetatable({}, _G)
__index = function(t, k) return "first " .. k end
print(globalsInheritor.x)
__index = function(t, k) return "second " .. k end
print(globalsInheritor.x)
__index = nil
print(globalsInheritor.x)
