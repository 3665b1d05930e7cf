-- Values, types, coercions and the text form of numbers.
local function show(...)
  local parts = {}
  for i = 1, arg.n do parts[i] = tostring(arg[i]) end
  print(table.concat(parts, " "))
end

-- type of every kind of value
show(type(nil), type(true), type(1), type("s"), type({}), type(print), type(show),
     type(coroutine.create(function() end)))

-- numbers as text: "%.14g"
show(1, -1, 0.5, 1/3, 100, 1e15, 1e16, 123456789012345678, 2^53, 1e100, -1e-100, 3.0, 7/2)
show(1/0, -1/0, 2^63, 0.1 + 0.2, 1e308 * 10)
-- whole numbers around the last one "%.14g" writes as plain digits
show(99999999999999, -99999999999999, 1e14, -1e14, 99999999999999.5, 2^46, -2^46, 4503599627370496)
show(12345678901234 + 0.5, -0 * 1, 0 * -1, 1e14 - 1, (1e14 - 1) / 10, 2^31, -2^31 - 1)

-- numeric strings in arithmetic: plain digits, signs, blanks and the longer forms
show("007" + 0, "-12" * 2, "+3" + 0, " \t9\n" + 0, "123456789012345" + 0, "1234567890123456" + 0)
show(pcall(function() return "1 2" + 0 end), pcall(function() return "--1" + 0 end), "1e3" + 0, "-.5" + 0)

-- coercions between strings and numbers
show("10" + 5, "3" * "4", 10 .. 20, "0x10" + 0, " 12 " + 1, "1e2" * 1)
show(10 == "10", "abc" < "abd", "Z" < "a", "" < "a", "a" < "ab")

-- tonumber
show(tonumber("42"), tonumber("  42  "), tonumber("42x"), tonumber(""), tonumber(" "),
     tonumber("1e1"), tonumber(".5"), tonumber("5."), tonumber(nil), tonumber({}))
show(tonumber("ff", 16), tonumber("FF", 16), tonumber("z", 36), tonumber("Zz", 36),
     tonumber("777", 8), tonumber("8", 8), tonumber("1010", 2), tonumber("  11  ", 2),
     tonumber("", 16), tonumber("1.5", 10), tonumber(15, 16), tonumber("ffffffff", 16))
-- other bases read unsigned 32-bit numbers: a 0x prefix in base 16, a minus sign wrapping
-- around, values past the range saturating
print(tonumber("0x1A", 16), tonumber("0x", 16), tonumber(" -ff ", 16), tonumber("-0", 2),
      tonumber("100000000", 16), tonumber("1 1", 2), tonumber("-", 16), tonumber("+11", 2))

-- tostring of booleans and nil, and of things that have addresses
show(tostring(nil), tostring(false), tostring(true))
show(string.find(tostring({}), "^table: ") ~= nil, string.find(tostring(print), "^function: ") ~= nil,
     string.find(tostring(coroutine.create(show)), "^thread: ") ~= nil)
local t = {}
show(tostring(t) == tostring(t), tostring(t) ~= tostring({}))

-- equality is by identity for tables and functions, by value for strings and numbers
local a, b = {}, {}
show(a == b, a == a, "x" .. "y" == "xy", 1 == 1.0, print == print, nil == false)

-- truth: only nil and false are false
local function truth(v) if v then return "T" else return "F" end end
show(truth(nil), truth(false), truth(0), truth(""), truth({}))

-- and / or return operands
show(nil or "d", false and 1, 1 and 2, nil and 1, false or nil, 0 or 1)

-- arithmetic
show(7 - 2 * 3, (7 - 2) * 3, 2 ^ 10, 2 ^ 0.5, -2 ^ 2, 10 / 4, -7 / 2, math.mod(7, 3), math.mod(-7, 3))
show(1 .. "", 1.5 .. "|", -0.0 + 0, 2^31, 2^32 + 1)

-- string escapes and long strings
show("tab\tend", "q\"uote", 'single\'s', "nl\\n", "\65\066\0671", string.len("a\0b"))
local long = [[
first line
second "line"]]
show(long)
show(string.len([[]]), [[a]] .. [[b]])

-- multiple assignment evaluates all right-hand sides first
local x, y = 1, 2
x, y = y, x
show(x, y)
local p = {1, 2, 3}
local i = 1
i, p[i] = i + 1, 20
show(i, p[1], p[2])
local u, v, w = (function() return 1, 2, 3 end)()
show(u, v, w)
local m, n = ((function() return 1, 2 end)())
show(m, n)
