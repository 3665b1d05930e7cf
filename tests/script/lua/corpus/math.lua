-- The math library: angles in radians, conversions, rounding, powers, logarithms, limits and
-- random numbers.
print(math.abs(-3), math.abs(3), math.abs(-0.5), math.ceil(1.2), math.ceil(-1.2), math.floor(1.8),
      math.floor(-1.8), math.ceil(3))
print(math.sqrt(16), math.sqrt(2), math.exp(0), math.exp(1), math.log(1), math.log(math.exp(2)),
      math.log10(1000), math.log10(0.01))
print(math.pow(2, 10), math.pow(2, 0.5), math.pow(10, -2), 2 ^ 3 ^ 2, (2 ^ 3) ^ 2)
print(math.frexp(8), math.frexp(0.75), math.frexp(0))
print(math.ldexp(0.5, 4), math.ldexp(1, -1), math.ldexp(3, 0))
print(math.min(3, 1, 2), math.max(3, 1, 2), math.min(5), math.max(-1, -5), math.min(1.5, 1.25))
print(math.mod(7, 3), math.mod(-7, 3), math.mod(7, -3), math.mod(7.5, 2), math.mod(1, 0) ~= math.mod(1, 0))
print(math.pi, math.huge, 1e300 * 1e10, -1e300 * 1e10)
print(math.floor(math.pi * 1000) / 1000, math.deg(math.pi / 2), math.rad(90) == math.pi / 2)

-- trigonometry in radians
print(math.sin(math.pi / 2), math.cos(0), math.sin(0), math.cos(math.pi), math.deg(math.pi), math.rad(180) == math.pi)
print(math.atan2(1, 1) == math.pi / 4, math.atan(1) == math.pi / 4, math.asin(1) == math.pi / 2, math.acos(1))
print(math.atan2(1, 0) == math.pi / 2, math.atan2(0, -1) == math.pi, math.atan2(-1, -1) == -3 * math.pi / 4)
print(math.sin(1), math.cos(1), math.tan(1), math.asin(0.5), math.acos(0.5), math.atan(0.5), math.atan2(3, 4))
print(string.format("%.6f %.6f %.6f", math.tan(math.pi / 4), math.sin(math.pi / 4), math.cos(math.pi / 3)))
print(math.deg(1), math.rad(1), math.deg(-math.pi / 4), math.sin(-math.pi / 6) + 0.5 < 1e-15)

-- random numbers stay within their ranges; the same seed gives the same sequence
local inRange, ints, whole = true, true, true
for i = 1, 1000 do
  local r = math.random()
  if r < 0 or r >= 1 then inRange = false end
  local n = math.random(6)
  if n < 1 or n > 6 or math.floor(n) ~= n then ints = false end
  local m = math.random(-3, 3)
  if m < -3 or m > 3 or math.floor(m) ~= m then whole = false end
end
print(inRange, ints, whole)
math.randomseed(123)
local a1, a2, a3 = math.random(1000), math.random(1000), math.random()
math.randomseed(123)
local b1, b2, b3 = math.random(1000), math.random(1000), math.random()
print(a1 == b1 and a2 == b2 and a3 == b3)
print(math.random(5, 5), math.random(1))
print(pcall(math.random, 0))
print(pcall(math.random, 3, 1))
print(pcall(math.random, 1, 2, 3))

-- number precision
print(0.1 + 0.2 == 0.3, math.abs(0.1 + 0.2 - 0.3) < 1e-15, 2 ^ 53 + 1 == 2 ^ 53, 1e300 * 1e10 == 1 / 0)
print(7 / 2, math.floor(7 / 2), -7 / 2, math.floor(-7 / 2), 1 / 3 * 3 == 1)
