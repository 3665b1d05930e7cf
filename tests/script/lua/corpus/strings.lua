-- The string library: slicing, case, repetition, bytes, format and dump.
print(string.len(""), string.len("abc"), string.len("a\0b\0"), string.len(string.rep("ab", 1000)))

-- sub with every kind of position
local s = "hello"
print(string.sub(s, 2), string.sub(s, 2, 3), string.sub(s, -3), string.sub(s, -3, -2),
      string.sub(s, 0), string.sub(s, 10), "[" .. string.sub(s, 3, 2) .. "]", string.sub(s, -100, 2),
      string.sub(s, 2, -100) == "", string.sub(s, 1, 0) == "")

-- case and repetition
print(string.upper("Hello, World! 123"), string.lower("MiXeD") .. string.len(string.lower("A\0B")), string.rep("ab", 3),
      "[" .. string.rep("x", 0) .. "]", "[" .. string.rep("x", -1) .. "]", string.rep("", 5) == "")

-- bytes and chars round-trip
print(string.byte("A"), string.byte("\255"), string.byte("\0"), string.char(72, 105), string.char() == "")
local all = {}
for i = 0, 255 do all[i + 1] = string.char(i) end
local bytes = table.concat(all)
local same = true
for i = 1, 256 do if string.byte(bytes, i) ~= i - 1 then same = false end end
print(string.len(bytes), same)

-- format conversions
print(string.format("%d %5d %-5d| %05d %+d %i", 42, 42, 42, 42, 42, -7))
print(string.format("%x %X %o %#x %u", 255, 255, 8, 255, 3000000000))
print(string.format("%f %.2f %10.3f %-10.1f| %e %.3E %g %g %g %G", 3.14159, 3.14159, 2.5, 2.5, 12345.678, 0.000123, 0.0001, 1e20, 100, 1e-10))
print(string.format("%c%c%c", 76, 117, 97), string.format("%s %10s %-10s| %.2s", "str", "right", "left", "truncate"))
print(string.format("%s %s %s", 1, 2.5, "x"), string.format("%d", 3.99), string.format("%d", -3.99))
print(string.format("100%% sure"), string.format("%5.1s|", "abc"), string.format("no conversions"))
print(string.format("%q", 'he said "hi"\n\\ and \0 zero'))
print(string.format("%q", "plain"), string.format("[%q]", ""))
local long = string.rep("x", 150)
print(string.len(string.format("%s", long)), string.len(string.format("<%s>", long)))
print(string.format("%.3f", 2 / 3), string.format("%g", 2 ^ 53), string.format("%.14g", 0.1))

-- numbers become strings where strings are expected
print(string.len(12345), string.rep(1, 3), string.upper(1.5), string.sub(123456, 2, 3))

-- dump gives a binary chunk that loads back into the same function
local function adder(a, b) return a + b, "sum" end
local chunk = string.dump(adder)
print(type(chunk), string.sub(chunk, 1, 1) == "\27")
local back = loadstring(chunk)
print(back(2, 3))
local withUpvalueFree = string.dump(function(x) return string.rep(x, 2) end)
print(loadstring(withUpvalueFree)("ab"))
print(pcall(string.dump, print))

-- concatenation builds long strings without trouble
local parts = {}
for i = 1, 1000 do parts[i] = tostring(i) end
local joined = table.concat(parts, ",")
print(string.len(joined), string.sub(joined, 1, 20), string.sub(joined, -9))
local acc = ""
for i = 1, 500 do acc = acc .. "ab" end
print(string.len(acc))
