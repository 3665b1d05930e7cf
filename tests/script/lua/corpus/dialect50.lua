-- Rules particular to this language version: array sizes through getn/setn and the "n"
-- field, the table form of `for', gfind, replacement functions that give nothing, single
-- results of string.byte, math.mod, the status of a resuming coroutine,
-- nested long strings, and strings without methods.
print(_VERSION, type(arg), arg.n)

-- `for k, v in t' walks a table with next
local t = {10, 20, 30, x = "ex"}
local keys = {}
for k, v in t do table.insert(keys, tostring(k) .. "=" .. tostring(v)) end
table.sort(keys)
print(table.concat(keys, " "))

-- sizes: the "n" field first, then a size set by setn, then counting up to the first nil
print(table.getn({1, 2, nil, 4}), table.getn({n = 7}), table.getn({1, 2, n = 1}), table.getn({}))
local sized = {1, 2, 3}
table.setn(sized, 10)
print(table.getn(sized), sized.n)
table.insert(sized, "eleventh")
print(table.getn(sized), sized[11])
local withN = {n = 2, "a", "b", "c"}
table.setn(withN, 5)
print(withN.n, table.getn(withN))
table.insert(withN, "x")
print(withN.n, withN[6])
print(table.remove(withN), withN.n)
local counted = {}
table.insert(counted, "a")
table.insert(counted, "b")
counted[3] = "set directly"
print(table.getn(counted))
print(unpack({1, 2, n = 3}))
print(table.getn({n = "3"}), table.getn({n = "x", 1}))

-- gfind iterates over matches
local words = {}
for w in string.gfind("one two  three", "%a+") do table.insert(words, w) end
print(table.concat(words, ","))
local pairsFound = {}
for k, v in string.gfind("a=1, b=2, c=3", "(%w+)=(%w+)") do table.insert(pairsFound, v .. k) end
print(table.concat(pairsFound, " "))
local empties = 0
for e in string.gfind("abc", "x*") do empties = empties + 1 end
print(empties)
for w in string.gfind("a^b", "^b") do print("literal caret", w) end

-- a replacement function that returns nil or false replaces the match with nothing
print(string.gsub("hello world", "o", function() end))
print(string.gsub("hello world", "(o)", function(o) return false end))
print(string.gsub("abc", "%w", function(c) if c == "b" then return 42 end end))
print(pcall(string.gsub, "hello", "l", "%1"))

-- string.byte gives one result
print(string.byte("abc"), string.byte("abc", 2, 3), string.byte("abc", -1), string.byte("abc", 10))

-- math.mod is the C library's fmod: the sign follows the dividend
print(math.mod(10, 3), math.mod(-10, 3), math.mod(5.5, 2))

-- a coroutine that resumed another is suspended, not running
local first
first = coroutine.create(function()
  local second = coroutine.create(function() return coroutine.status(first) end)
  return coroutine.resume(second)
end)
print(coroutine.resume(first))

-- long strings nest
print([[a [[nested]] b]])
print([[
skips the first newline]])


-- the table form of ipairs stops at a nil; pairs visits in any order but visits all
local n = 0
for i, v in ipairs({1, 2, 3, nil, 5}) do n = n + v end
print(n)

-- `^' on numbers calls the global __pow, whatever it is
local savedPow = __pow
__pow = nil
print(pcall(function() return 2 ^ 2 end))
__pow = function(a, b) return a .. "^" .. b end
print(2 ^ 3)
__pow = savedPow
print(2 ^ 3)

-- counting goes on from the array part into the hash part, and ends with the array part when
-- the table has no other keys
local spill = {1, 2}
spill[3] = 3
spill[4] = 4
local emptied = {1, 2, 3, x = 1}
emptied.x = nil
print(table.getn(spill), table.getn({1, 2, 3}), table.getn({1, 2, 3, x = 1}), table.getn(emptied), table.getn({nil}))
