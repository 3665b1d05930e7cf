-- Every message the parser and the lexer give, with the token they are near. Each case is
-- compiled by loadstring under the name "=s".
local cases = {
  -- the lexer
  "x = [[never closed",
  "--[[ never closed",
  "x = 'unfinished",
  "x = 'broken\nline'",
  "x = 'abc\\300'",
  "x = 1e",
  "x = 2.5e+",
  "x = 1..2",
  "x = 3 \1",
  "x = 1.2.3",
  -- expressions and statements
  "x = = 1",
  "x = ",
  "x = }",
  "x",
  "x y",
  "a.b c = 1",
  "a, b",
  "a, 1 = 2",
  "(a) = 1",
  "a, (b) = 1",
  "f() = 1",
  "a, f() = 1",
  "x.y.z",
  "1 = 2",
  "'s' = 1",
  "[[s]] = 1",
  "x = 1 2",
  "return 1 2",
  "return return",
  "end",
  "x = 1 end",
  "f\n(1)",
  "x = ...",
  "x = 1 % 2",
  "x = #t",
  "a:b.c()",
  "a:1()",
  "x. = 1",
  "x[1 = 2",
  "t = {1 2}",
  "t = {1,\n2",
  "t = {x = }",
  "t = {[1] 2}",
  "print(1 2)",
  "print(1,\n2",
  "x = (1",
  "x = (1\n+ 2",
  -- blocks
  "if x then",
  "if x y",
  "if x then else elseif y then end",
  "while x y",
  "while true do\n\nx = 1",
  "repeat\nx = 1",
  "repeat x = 1 until",
  "do x = 1",
  "for",
  "for 1",
  "for x y",
  "for i = 1 do end",
  "for i = 1, 2 x = 1 end",
  "for a, b = 1, 2 do end",
  "for a, 1 in t do end",
  "for k in t x end",
  "break",
  "while 1 do break x = 1 end",
  "return 1; x = 2",
  -- functions
  "function",
  "function 1() end",
  "function f end",
  "function f(a b) end",
  "function f(1) end",
  "function f(...) return ... end",
  "function f(..., a) end",
  "function f() return",
  "function f()\n\nreturn 1",
  "function a.b:c.d() end",
  "function a:b:c() end",
  "local",
  "local 1",
  "local function",
  "local function f",
  "local function f() x = end",
  "local x = ",
  "local a, = 1",
}
for _, code in ipairs(cases) do
  local f, message = loadstring(code, "=s")
  print(message)
end

-- limits
local function names(prefix, n, separator)
  local t = {}
  for i = 1, n do t[i] = prefix .. i end
  return table.concat(t, separator)
end
local limits = {
  "local " .. names("a", 201, ", "),
  "local " .. names("u", 33, ", ") .. "\nfunction f() return " .. names("u", 33, " + ") .. " end",
  "function f(" .. names("p", 101, ", ") .. ") end",
  "x = " .. string.rep("(", 300) .. "1" .. string.rep(")", 300),
  "return " .. names("v", 300, " .. "),
  names("g", 300, ", ") .. " = 1",
}
for _, code in ipairs(limits) do
  local f, message = loadstring(code, "=s")
  print(message)
end
