-- Errors: levels and positions, pcall and xpcall, the messages for runtime faults that name
-- the variable involved, argument errors of library functions and syntax errors.
local function pack(...) return arg end
local function try(f, ...)
  local results = pack(pcall(f, unpack(arg)))
  local parts = {}
  for i = 1, results.n do parts[i] = tostring(results[i]) end
  print(table.concat(parts, " | "))
end

-- error levels: 1 (the default) blames the function calling error, 2 its caller, 0 nobody
local function fail(level) error("failed", level) end
local function callsFail(level) fail(level) end
try(fail)
try(fail, 1)
try(callsFail, 2)
try(fail, 0)
try(error)
try(error, nil)
try(error, 42)
try(error, "plain", 0)
local ok, obj = pcall(error, {code = 1})
print(ok, type(obj), obj.code)

-- pcall returns every result on success
try(function() return 1, nil, "three" end)
print(pcall(pcall, error, "nested"))

-- xpcall passes the raw message to the handler and returns what the handler returns
print(xpcall(function() error("deep") end, function(m) return "handled: " .. m end))
print(xpcall(function() return "no error", 2 end, print))
print(xpcall(function() error({}) end, function(m) return type(m) end))
print(xpcall(function() error("x") end, function(m) error("again") end))

-- runtime errors name the variable they are about
local localNil
local t = {inner = {}}
upvalueNil = nil
local function useUpvalue() return localNil.field end
try(function() undefinedGlobal() end)
try(function() localNil() end)
try(function() t.missing() end)
try(function() t:method() end)
try(function() t.inner.deeper.x = 1 end)
try(function() return undefinedGlobal.x end)
try(useUpvalue)
try(function() return t.inner + 1 end)
try(function() return 1 + undefinedGlobal end)
try(function() local s = "x"; return s * 2 end)
try(function() return "a" .. {} end)
try(function() return localNil .. "a" end)
try(function() return 1 < "2" end)
try(function() return {} < {} end)
try(function() return nil > 1 end)
try(function() return -{} end)
try(function() (1)() end)
try(function() for i = "a", 2 do end end)
try(function() for i = 1, {} do end end)
try(function() for i = 1, 2, nil do end end)

-- argument errors of library functions; called straight from a script the function is named
try(table.insert, nil, 1)
try(function() table.insert(nil, 1) end)
try(function() table.concat({1, {}, 3}) end)
try(function() setmetatable(1, {}) end)
try(function() setmetatable({}, 1) end)
try(function() string.rep() end)
try(function() string.format("%d", "x") end)
try(function() string.format("%y", 1) end)
try(function() string.char(256) end)
try(function() tonumber() end)
try(function() tonumber("10", 99) end)
try(function() math.floor("a") end)
try(function() ipairs() end)
try(function() unpack("not a table") end)
try(function() string.sub("abc") end)
try(function() string.gsub("abc", "b", true) end)
try(function() string.find("abc", "[a") end)
try(function() string.find("abc", "%") end)
try(function() string.find("abc", "(a") end)
try(function() string.gsub("abc", "a)", "") end)
try(function() string.gsub("abc", "(a)", "%2") end)
try(function() string.find("abc", "%b") end)
try(function() string.find(string.rep("a", 300), string.rep("a?", 300)) end)
try(function() string.find(string.rep("a", 60), string.rep("a*", 15) .. "b") end)
try(function() table.sort({3, 2, 1}, 1) end)
try(function() coroutine.wrap(1) end)
local obj = {len = string.len}
try(function() return obj:len() end)
try(assert, false)
try(assert, nil, "custom assertion")
try(assert, 1 == 1, "not raised")
try(function() assert(false) end)
local lib = {f = string.rep}
try(function() lib.f({}, 1) end)
local localFunction = string.upper
try(function() localFunction() end)

-- errors raised inside library callbacks keep their own position
try(table.sort, {1, 2, 3}, function(a, b) error("in comparator") end)
try(string.gsub, "abc", "%w", function(c) error("in replacement " .. c) end)
try(table.foreach, {1}, function() error("in foreach", 0) end)

-- syntax errors from loadstring: nil and a message with the chunk name and line
local function compile(code, name)
  local f, msg = loadstring(code, name)
  print(f, msg)
end
compile("x = ")
compile("x = = 1")
compile("for")
compile("local function")
compile("if x then\n\n")
compile("x = 'abc")
compile("return 1 +", "=custom")
compile("f(", "@file.lua")
compile("\n\nbreak", "=breaking")
compile("x = }")
compile("local t = {1, 2", "=ctor")
compile("return return")
print(loadstring("return 1 + 1")())

-- runtime errors in loaded chunks carry the chunk's name
try(loadstring("local t = nil; return t.x"))
try(loadstring("local t = nil\nreturn t.x", "=named"))

-- an error object that is not a string passes through untouched, even with a level
local ok2, e2 = pcall(error, setmetatable({}, {__tostring = function() return "custom object" end}), 2)
print(ok2, tostring(e2))

-- a conversion without an argument after a long text: the buffer's pieces are no arguments
try(function() return string.format(string.rep("x", 600) .. "%q%q", "a") end)
