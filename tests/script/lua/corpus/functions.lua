-- Closures and upvalues, variable arguments through `arg', multiple results, recursion,
-- and every loop form.

-- counters keep private state; two closures of one call share it
local function counter()
  local n = 0
  return function() n = n + 1; return n end, function() return n end
end
local inc, get = counter()
inc(); inc()
local inc2 = counter()
inc2()
print(get(), inc(), inc2())

-- closures made in a numeric loop share its control variable, which ends at the last value
-- it took; a local declared in the body is new in each iteration
local fs = {}
for i = 1, 3 do fs[i] = function() return i end end
local ws = {}
local j = 1
while j <= 3 do
  local captured = j
  ws[j] = function() return captured end
  j = j + 1
end
print(fs[1](), fs[2](), fs[3](), ws[1](), ws[3]())

-- an upvalue stays shared after its scope ends and between nested levels
local function outer()
  local x = 1
  local function middle()
    local function inner() x = x * 10; return x end
    return inner
  end
  local f = middle()
  f()
  return function() return x end, f
end
local read, write = outer()
write()
print(read())

-- closures made in a loop over a shared upvalue (k is shared too)
local acc = {}
do
  local shared = 0
  for k = 1, 3 do
    acc[k] = function() shared = shared + k; return shared end
  end
end
print(acc[1](), acc[2](), acc[3](), acc[1]())

-- variable arguments: arg holds them, arg.n counts them, including nils
local function va(...)
  return arg.n, arg[1], arg[2], arg[3]
end
print(va())
print(va(nil, nil))
print(va(1, nil, 3))
local function first(a, ...) return a, arg.n end
print(first(1, 2, 3))
local function pass(...) return unpack(arg) end
print(pass(1, 2, 3))
local function sum(...)
  local s = 0
  for i = 1, arg.n do s = s + arg[i] end
  return s
end
print(sum(1, 2, 3, 4, 5), sum())

-- multiple results are adjusted to the place they are used in
local function mr() return 1, 2, 3 end
local function none() end
print(mr())
print(mr(), 10)
print((mr()))
print(none())
print(none(), 1)
local t = {mr(), mr()}
print(table.getn(t))
print(string.format("%d %d", mr()))

-- recursion, mutual recursion and deep tail calls
local function fact(n) if n <= 1 then return 1 end return n * fact(n - 1) end
local isEven, isOdd
function isEven(n) if n == 0 then return true end return isOdd(n - 1) end
function isOdd(n) if n == 0 then return false end return isEven(n - 1) end
local function loop(n) if n == 0 then return "done" end return loop(n - 1) end
print(fact(10), fact(20), isEven(10), isOdd(7), loop(100000))

-- numeric for: steps, negative steps, fractional steps, empty ranges, bounds evaluated once
local out = {}
for i = 1, 10, 3 do table.insert(out, i) end
for i = 3, 1, -1 do table.insert(out, i) end
for i = 0, 1, 0.25 do table.insert(out, i) end
for i = 1, 0 do table.insert(out, "never") end
local limit = 3
for i = 1, limit do limit = 10; table.insert(out, "L" .. i) end
print(table.concat(out, " "))

-- while, repeat, break out of nested loops
local w, r = 0, 0
while true do w = w + 1; if w == 5 then break end end
repeat r = r + 1 until r >= 4
local found
for a = 1, 5 do
  for b = 1, 5 do
    if a * b == 12 then found = a .. "x" .. b; break end
  end
  if found then break end
end
print(w, r, found)

-- generic for with a stateless iterator and with a closure
local function range(n)
  local i = 0
  return function() i = i + 1; if i <= n then return i end end
end
local s = 0
for v in range(5) do s = s + v end
local function step(limit, i) if i < limit then return i + 1, i * i end end
local squares = {}
for i, sq in step, 4, 0 do table.insert(squares, sq) end
print(s, table.concat(squares, ","))

-- method calls and the implicit self
local obj = {name = "obj"}
function obj:greet(greeting) return greeting .. ", " .. self.name end
function obj.plain(x) return x end
print(obj:greet("hi"), obj.greet(obj, "hey"), obj.plain(7))
local a = {b = {c = {}}}
function a.b.c.f() return "nested" end
function a.b.c:m() return self == a.b.c end
print(a.b.c.f(), a.b.c:m())

-- locals shadowing and scopes
local shadow = 1
do local shadow = 2; print(shadow) end
print(shadow)
local function params(p, q) p = p or "default"; return p, q end
print(params(), params(false, 1))
