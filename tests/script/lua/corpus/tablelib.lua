-- The table library: insert, remove, concat, sort, foreach and foreachi.
local function dump(t)
  local parts = {}
  for i = 1, table.getn(t) do parts[i] = tostring(t[i]) end
  return "{" .. table.concat(parts, ",") .. "}"
end

-- insert at the end, at the front, in the middle
local t = {}
table.insert(t, "a")
table.insert(t, "c")
table.insert(t, 2, "b")
table.insert(t, 1, "start")
print(dump(t), table.getn(t))

-- remove from the end, the front and the middle; removing from an empty table gives nothing
print(table.remove(t), dump(t))
print(table.remove(t, 1), dump(t))
table.insert(t, "z")
print(table.remove(t, 2), dump(t))
local empty = {}
print(table.remove(empty), table.getn(empty))
local queue = {}
for i = 1, 5 do table.insert(queue, i) end
local order = {}
while table.getn(queue) > 0 do table.insert(order, table.remove(queue, 1)) end
print(table.concat(order, " "))

-- concat with separators and ranges; numbers are strings here
print(table.concat({1, 2, 3}), table.concat({1, 2, 3}, ", "), table.concat({"a", "b", "c"}, "-", 2),
      table.concat({"a", "b", "c"}, "-", 2, 3), "[" .. table.concat({}, "x") .. "]",
      table.concat({"a", "b", "c"}, "", 3, 2) == "", table.concat({1.5, "x"}, " "))
local many = {}
for i = 1, 2000 do many[i] = "item" end
print(string.len(table.concat(many, "/")))

-- sort: numbers, strings, a comparator, reverse order, stability not promised but order is
local nums = {5, 3, 8, 1, 9, 2, 7, 4, 6, 10}
table.sort(nums)
print(dump(nums))
local words = {"pear", "apple", "fig", "banana", "cherry"}
table.sort(words)
print(dump(words))
table.sort(words, function(a, b) return string.len(a) < string.len(b) or
  (string.len(a) == string.len(b) and a < b) end)
print(dump(words))
table.sort(nums, function(a, b) return a > b end)
print(dump(nums))
local one = {42}
table.sort(one)
local none = {}
table.sort(none)
print(dump(one), dump(none))

-- sort larger inputs: sorted, reversed, all equal, random
local function check(list, cmp)
  for i = 2, table.getn(list) do
    if cmp(list[i], list[i - 1]) then return false end
  end
  return true
end
local function less(a, b) return a < b end
local sorted, reversed, equal, random = {}, {}, {}, {}
math.randomseed(42)
for i = 1, 1000 do
  sorted[i] = i
  reversed[i] = 1001 - i
  equal[i] = 7
  random[i] = math.random(1, 500)
end
table.sort(sorted); table.sort(reversed); table.sort(equal); table.sort(random)
print(check(sorted, less), check(reversed, less), check(equal, less), check(random, less),
      reversed[1], reversed[1000])

-- sort records by a field
local people = {{name = "Ann", age = 31}, {name = "Bob", age = 25}, {name = "Cid", age = 40}}
table.sort(people, function(a, b) return a.age < b.age end)
print(people[1].name, people[2].name, people[3].name)

-- sorting with a comparator that is not an order is caught
local ok, msg = pcall(table.sort, {5, 4, 3, 2, 1, 6, 7, 8, 9, 10, 11, 12}, function(a, b) return true end)
print(ok, msg)
print(pcall(table.sort, {3, "a", 1}))

-- foreach and foreachi stop at the first non-nil result
local visited = {}
table.foreachi({"x", "y", "z"}, function(i, v) table.insert(visited, i .. v) end)
print(table.concat(visited, " "))
print(table.foreachi({"x", "y", "z"}, function(i, v) if v == "y" then return i end end))
local keys = {}
table.foreach({a = 1, b = 2}, function(k, v) table.insert(keys, k .. v) end)
table.sort(keys)
print(table.concat(keys, " "))
print(table.foreach({a = 1}, function(k, v) return k, v end))

-- equal keys: the order they end in is not promised, but programs print it, so it stays the
-- one the classic median-of-three quicksort gives
local records = {}
for i = 1, 60 do records[i] = {k = math.mod(i * 7, 5), id = i} end
table.sort(records, function(a, b) return a.k < b.k end)
local ids = {}
for i = 1, 60 do ids[i] = records[i].id end
print(table.concat(ids, " "))

-- insert and remove at positions outside 1..n, and with the elements not in the array part
local h = {}
h[3] = "c"; h[1] = "a"; h[2] = "b"
table.insert(h, 2, "x")
print(table.concat(h, ","), table.getn(h))
table.insert(h, 0, "zero")
print(h[0], h[1], h[5], table.getn(h))
print(table.remove(h, 0), h[0], h[1], table.getn(h))
table.insert(h, 10, "far")
print(table.getn(h), h[10], h[6])
print(table.remove(h, 20), h[10], table.getn(h))
table.insert(h, -1, "negative")
print(h[-1], h[0], h[1], h[2], table.getn(h))
local withN = {"p", "q", "r", n = 2}
table.insert(withN, 1, "o")
print(table.concat(withN, ","), withN.n, withN[4])

-- concat joins numbers as their text, each element once
print(table.concat({1, 2.5, "x", -0, 1e15, 2 ^ 53}, "-"), table.concat({10, 20, 30}, ", ", 2, 3))
print(pcall(table.concat, {"a"}, "", 1, 3))
print(pcall(table.concat, {"a", {}}, ""))

-- a comparator that collects garbage and changes the table while sorting
local victims = {}
for i = 1, 40 do victims[i] = {v = math.mod(i * 17, 41)} end
local calls = 0
print(pcall(table.sort, victims, function(a, b)
  calls = calls + 1
  collectgarbage()
  if calls == 30 then for i = 1, 40 do victims[i] = nil end end
  return a.v < b.v
end))
local sizedSort = {5, 4, 3, 2, 1, n = 3}
table.sort(sizedSort)
print(table.concat(sizedSort, " ", 1, 5))
