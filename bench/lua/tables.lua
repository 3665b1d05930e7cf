-- Table work: arrays grown and emptied at both ends, hash parts filled, read, cleared and
-- refilled, numeric keys that land in the hash part, sorting, concatenation and iteration.
local n = tonumber(arg and arg[1]) or 100000
local insert, remove, sort, concat, getn = table.insert, table.remove, table.sort, table.concat, table.getn

-- an array grown at the end, read, and emptied from the end
local checksum = 0
for round = 1, 3 do
  local a = {}
  for i = 1, n do insert(a, i) end
  for i = 1, n, 7 do a[i] = a[i] + 1 end
  while getn(a) > 0 do checksum = checksum + remove(a) end
end
print(checksum)

-- a queue: insertion and removal at the front
local q = {}
for i = 1, 1500 do insert(q, 1, i) end
local drained = 0
for i = 1, 1500 do drained = drained + remove(q, 1) * (math.mod(i, 3) + 1) end
print(drained, getn(q))

-- records: string keys set, read, cleared and set again
local records = {}
for i = 1, n do records["key" .. i] = i end
local found = 0
for i = 1, n, 2 do found = found + records["key" .. i] end
for i = 1, n, 3 do records["key" .. i] = nil end
for i = 1, n, 6 do records["key" .. i] = -i end
local count, total = 0, 0
for k, v in pairs(records) do
  count = count + 1
  total = total + v
end
print(found, count, total)

-- sparse numeric keys in the hash part, and an array with holes filled afterwards
local sparse = {}
for i = 1, n do sparse[math.mod(i * 7919, 1000003)] = i end
local hits = 0
for i = 1, n do if sparse[math.mod(i * 7919, 1000003)] == i then hits = hits + 1 end end
local holes = {}
for i = n, 1, -1 do holes[i] = i end
local inorder = 0
for i, v in ipairs(holes) do inorder = inorder + v end
print(hits, inorder)

-- tables of tables: many small tables with both parts
local objects = {}
for i = 1, n / 2 do objects[i] = {i, i * 2, name = "o" .. i, size = math.mod(i, 17)} end
local weight = 0
for i = 1, getn(objects) do
  local o = objects[i]
  weight = weight + o[1] + o[2] + o.size
end
print(weight)

-- sorting numbers, with a comparator, and strings
math.randomseed(7)
local numbers = {}
for i = 1, n / 2 do numbers[i] = math.random(1, 1000000) end
sort(numbers)
local ordered = true
for i = 2, getn(numbers) do if numbers[i - 1] > numbers[i] then ordered = false end end
sort(numbers, function(x, y) return x > y end)
local names = {}
for i = 1, n / 4 do names[i] = "name" .. math.mod(i * 7, 10007) end
sort(names)
print(ordered, numbers[1] >= numbers[getn(numbers)], names[1], names[getn(names)])

-- concatenation of a table's strings, with and without separators
local words = {}
for i = 1, n do words[i] = "w" .. math.mod(i, 100) end
local text = concat(words, " ")
local lengths = 0
for i = 1, 10 do lengths = lengths + string.len(concat(words, ",", i, n - i)) end
print(string.len(text), lengths, string.len(concat(words)))
