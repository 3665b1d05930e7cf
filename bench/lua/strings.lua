-- String building: concatenation, formatting, table.concat and the pattern functions.
local n = tonumber(arg and arg[1]) or 400000
local parts = {}
for i = 1, n do
  parts[i] = string.format("%d:%s", i, string.rep("x", math.mod(i, 7)))
end
local joined = table.concat(parts, ",")
local count = 0
for word in string.gfind(joined, "%d+:x+") do count = count + 1 end
local replaced, subs = string.gsub(joined, "x+", "y")
local line = ""
for i = 1, 20000 do
  line = line .. "ab"
  if string.len(line) > 1000 then line = string.sub(line, 500) end
end
print(string.len(joined), count, string.len(replaced), subs, string.len(line))
