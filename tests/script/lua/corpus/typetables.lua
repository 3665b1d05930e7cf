-- Every value type has a table of its own: strings take the string library as theirs, so
-- string functions work as methods; other types start with an empty one.
local s = "hello"
print(s:upper(), s:len(), s:sub(2, 3), s:byte(), ("x"):rep(3), ("a,b"):find(",", 1, true))
print(getmetatable("abc") == string, getmetatable(s) == getmetatable(""))
local words = {}
for w in ("one two"):gfind("%a+") do table.insert(words, w) end
print(table.concat(words, "+"), (s:gsub("l", "L")))
print(string.format("%5s|", "ab"), ("%d-%d"):format(1, 2))

-- a field stored through one number is seen through every number
local five, six = 5, 6
print(five.x)
five.x = 1
print(six.x, getmetatable(7).x)
getmetatable(7).x = nil

-- tables and nil
print(getmetatable({}) ~= nil, getmetatable(nil))
print(pcall(function() local n = nil; return n.x end))

-- wide strings: their own type; tostring keeps the low byte of each unit; the narrow string
-- functions refuse them
local wide = L"A\x263A"
print(type(wide), tostring(wide) == "A:", tostring(L"") == "", getmetatable(wide) ~= nil)
print(pcall(string.len, wide))
