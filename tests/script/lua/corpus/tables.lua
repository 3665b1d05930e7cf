-- Table constructors, indexing, next/pairs/ipairs and table growth.
local function sortedKeys(t)
  local keys = {}
  for k in pairs(t) do table.insert(keys, tostring(k)) end
  table.sort(keys)
  return table.concat(keys, ",")
end

-- constructors: list part, record part, computed keys, trailing separators, calls expanded last
local function three() return 1, 2, 3 end
local t = {10, 20, 30; x = "ex", ["y z"] = 5, [1 + 3] = 40, }
print(t[1], t[2], t[3], t[4], t.x, t["y z"], table.getn(t))
local expanded = {three(), three()}
print(table.getn(expanded), expanded[1], expanded[2], expanded[4])
local parenthesised = {(three())}
print(table.getn(parenthesised))
local mixed = {[1] = "a", "b"}
print(mixed[1])

-- keys of every kind; numbers are the same key whatever their spelling
local k = {}
local f = function() end
local keyed = {}
keyed[1] = "one"; keyed[1.0] = "one again"; keyed["1"] = "string one"
keyed[k] = "table"; keyed[f] = "function"; keyed[true] = "bool"; keyed[2.5] = "float"
print(keyed[1], keyed["1"], keyed[k], keyed[f], keyed[true], keyed[2.5], keyed[false])
print(sortedKeys({a = 1, b = 2, [3] = 3, c = nil}))

-- next walks every pair exactly once, also when values are cleared during the walk
local big = {}
for i = 1, 100 do big[i] = i; big["k" .. i] = i end
local count, sum = 0, 0
for key, value in pairs(big) do
  count = count + 1
  sum = sum + value
  big[key] = nil
end
print(count, sum, next(big))
print(next({}), type(next({5})))
local single = {x = 1}
local k1, v1 = next(single)
print(k1, v1, next(single, k1))

-- ipairs stops at the first nil
local holes = {1, 2, nil, 4}
local seen = {}
for i, v in ipairs(holes) do table.insert(seen, i .. "=" .. v) end
print(table.concat(seen, " "))
for i, v in ipairs({}) do print("never") end

-- growth: array part and hash part together, then shrinking back
local grow = {}
for i = 1, 1000 do grow[i] = i * 2 end
for i = 1, 1000, 2 do grow[i] = nil end
local n = 0
for _ in pairs(grow) do n = n + 1 end
print(n, grow[2], grow[1000], grow[999])
local hash = {}
for i = 1, 500 do hash["key" .. i] = i end
for i = 1, 500 do hash["key" .. i] = nil end
print(next(hash))
hash.again = 1
print(next(hash))

-- negative, zero and fractional numeric keys live in the hash part
local odd = {}
odd[0] = "zero"; odd[-1] = "minus"; odd[0.5] = "half"; odd[1e300] = "huge"
print(odd[0], odd[-1], odd[0.5], odd[1e300], table.getn(odd))

-- nested tables and shared references
local inner = {value = 1}
local outer = {a = inner, b = inner}
outer.a.value = 99
print(outer.b.value, outer.a == outer.b)
local matrix = {}
for i = 1, 3 do
  matrix[i] = {}
  for j = 1, 3 do matrix[i][j] = i * j end
end
print(matrix[2][3], matrix[3][3], table.getn(matrix[1]))

-- rawget/rawset/rawequal bypass nothing on plain tables
local raw = {}
rawset(raw, "a", 1)
print(rawget(raw, "a"), rawget(raw, "b"), rawequal(raw, raw), rawequal(raw, {}), rawequal("a", "a"))
print(rawset(raw, "b", 2) == raw, raw.b)

-- _G is the table of globals
globalValue = 5
print(_G.globalValue, _G["print"] == print, _G._G == _G)
_G.viaG = "set through _G"
print(viaG)
