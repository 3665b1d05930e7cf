-- Coroutines: values passed through resume and yield, status, wrap, errors inside them.
local co = coroutine.create(function(a, b)
  print("start", a, b)
  local c = coroutine.yield(a + b)
  print("got", c)
  local d, e = coroutine.yield(c * 2)
  print("got", d, e)
  return "finished", d + e
end)
print(coroutine.status(co))
print(coroutine.resume(co, 1, 2))
print(coroutine.status(co))
print(coroutine.resume(co, 10))
print(coroutine.resume(co, 3, 4))
print(coroutine.status(co))
print(coroutine.resume(co))
print(coroutine.resume(co, "again"))

-- generators with wrap
local function range(n)
  return coroutine.wrap(function() for i = 1, n do coroutine.yield(i) end end)
end
local got = {}
for i in range(5) do table.insert(got, i) end
print(table.concat(got, " "))

-- yield with no values and with many; resume passing none
local multi = coroutine.wrap(function()
  coroutine.yield()
  coroutine.yield(1, 2, 3, nil, 5)
  return
end)
print(multi())
print(multi())
print(multi())

-- the running coroutine sees itself as running; another one it resumed from is not dead
local outer
outer = coroutine.create(function()
  print("inside", coroutine.status(outer))
  local inner = coroutine.create(function() return coroutine.status(outer) end)
  local ok, st = coroutine.resume(inner)
  print("outer from inner is", st == "suspended" or st == "normal")
  print("inner after return", coroutine.status(inner))
end)
coroutine.resume(outer)
print(coroutine.status(outer))

-- errors end the coroutine and come back from resume as a message
local failing = coroutine.create(function(x)
  coroutine.yield(x)
  error("boom")
end)
print(coroutine.resume(failing, "first"))
print(coroutine.resume(failing))
print(coroutine.status(failing))
print(coroutine.resume(failing))
local tableError = coroutine.create(function() error({code = 7}) end)
local ok, err = coroutine.resume(tableError)
print(ok, type(err), err.code)

-- errors through wrap are raised in the caller, with the caller's position added
local wrapped = coroutine.wrap(function() error("wrapped failure") end)
print(pcall(wrapped))
local dead = coroutine.wrap(function() end)
dead()
print(pcall(dead))

-- a coroutine cannot yield across a pcall, and a pcall inside it works normally
local crossing = coroutine.create(function()
  local ok, msg = pcall(coroutine.yield, 1)
  print("pcall around yield", ok, msg)
  local ok2, v = pcall(function() return "fine" end)
  coroutine.yield(v)
  return "end"
end)
print(coroutine.resume(crossing))
print(coroutine.resume(crossing))
print(coroutine.resume(crossing))

-- yield outside of any coroutine is an error
print(pcall(coroutine.yield, 1))

-- producer / consumer
local function producer()
  return coroutine.create(function()
    for _, w in ipairs({"one", "two", "three"}) do coroutine.yield(w) end
  end)
end
local function consumer(p)
  local words = {}
  while true do
    local ok, w = coroutine.resume(p)
    if not w then break end
    table.insert(words, string.upper(w))
  end
  return table.concat(words, "+")
end
print(consumer(producer()))

-- many coroutines alive at once, each with its own stack
local cos = {}
for i = 1, 100 do
  cos[i] = coroutine.create(function(n)
    local function deep(k) if k == 0 then return coroutine.yield(n) end return deep(k - 1) + 0 end
    return deep(n)
  end)
end
local total = 0
for i = 1, 100 do local _, v = coroutine.resume(cos[i], i); total = total + v end
for i = 1, 100 do local _, v = coroutine.resume(cos[i], 1); total = total + v end
print(total)

-- argument checks
print(pcall(coroutine.resume, 1))
print(pcall(coroutine.create, print))
print(pcall(coroutine.status, nil))
