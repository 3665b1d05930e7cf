-- The collector: explicit collections, the kilobyte counters, weak tables and a long run of
-- garbage that must not make memory grow.
local function countPairs(t)
  local n = 0
  for _ in pairs(t) do n = n + 1 end
  return n
end

-- gcinfo gives the kilobytes in use and the threshold of the next collection
local used, threshold = gcinfo()
print(type(used), type(threshold), used > 0, threshold >= used)

-- collectgarbage() collects at once: a big table let go of is reclaimed
local big = {}
for i = 1, 20000 do big[i] = {i} end
local withBig = gcinfo()
big = nil
collectgarbage()
local after, afterThreshold = gcinfo()
print(after < withBig, afterThreshold >= after)

-- collectgarbage(n) sets the threshold in kilobytes
collectgarbage(1000000)
local _, raised = gcinfo()
print(raised)
collectgarbage()

-- weak keys: an entry goes when nothing else holds its key
local weakKeys = setmetatable({}, {__mode = "k"})
local kept = {}
weakKeys[kept] = "kept"
weakKeys[{}] = "dropped"
weakKeys["string"] = "strings are values, never collected"
weakKeys[1] = "numbers too"
collectgarbage()
print(countPairs(weakKeys), weakKeys[kept], weakKeys["string"] ~= nil, weakKeys[1])
kept = nil
collectgarbage()
print(countPairs(weakKeys))

-- weak values
local weakValues = setmetatable({}, {__mode = "v"})
local held = {}
weakValues.a = held
weakValues.b = {}
weakValues.c = "text"
weakValues.d = function() end
collectgarbage()
print(weakValues.a == held, weakValues.b, weakValues.c, weakValues.d)

-- weak keys and values; a cache that empties itself
local cache = setmetatable({}, {__mode = "kv"})
for i = 1, 100 do cache[{}] = {} end
cache.fixed = held
collectgarbage()
print(countPairs(cache), cache.fixed == held)

-- values left behind in the stack by a function that has returned are garbage too
local leftBehind = setmetatable({}, {__mode = "k"})
local function fill(t) for i = 1, 10 do t[{}] = i end end
fill(leftBehind)
collectgarbage()
print(countPairs(leftBehind))

-- a __gc field on a table's metatable is never called: only userdata are finalised
setmetatable({}, {__gc = function() print("table finalised?") end})
collectgarbage()

-- closures and threads that nothing references are collected too
local threads = setmetatable({}, {__mode = "k"})
for i = 1, 10 do
  local co = coroutine.create(function(x) coroutine.yield(x) end)
  coroutine.resume(co, i)
  threads[co] = true
end
collectgarbage()
print(countPairs(threads))

-- cycles are garbage like anything else
local ring = setmetatable({}, {__mode = "k"})
do
  local a, b = {}, {}
  a.other, b.other = b, a
  ring[a] = true
end
collectgarbage()
print(countPairs(ring))

-- a long allocation loop stays within a bounded amount of memory
collectgarbage()
local base = gcinfo()
local peak = base
for i = 1, 300000 do
  local t = {i, i + 1, name = "item" .. i}
  local s = t.name .. "!"
  if math.mod(i, 1000) == 0 then
    local now = gcinfo()
    if now > peak then peak = now end
  end
end
print(peak - base < 8192)

-- strings stay found after a collection frees the strings made between them: a fresh copy of
-- each kept text is the same key, never a second string with the same characters (the string
-- table is filled close to its limit first, so the freed strings lie among the kept ones)
local keys = {}
local lost = 0
for round = 1, 3 do
  local scrap = {}
  for i = 1, 1400 do
    keys["key" .. i] = i
    scrap[i] = "scrap" .. round .. "." .. i
  end
  scrap = nil
  collectgarbage()
  for i = 1, 1400 do
    if keys["key" .. i] ~= i then lost = lost + 1 end
  end
end
print(lost, countPairs(keys))
-- and when a collection frees only a few strings among many
for i = 1401, 2800 do keys["key" .. i] = i end
for round = 1, 20 do
  local scrap = {}
  for i = 1, 8 do scrap[i] = "few" .. round .. "." .. i end
  scrap = nil
  collectgarbage()
  for i = 1, 2800 do
    if keys["key" .. i] ~= i then lost = lost + 1 end
  end
end
print(lost, countPairs(keys))
