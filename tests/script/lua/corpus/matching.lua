-- A matrix of subjects, patterns and formats: find (with init positions), gsub with a count
-- and with a function, and format, each case printed on a line of its own.
local subjects = {"", "a", "hello world", "aaa", "a.b-c", "(x(y)z)", "key=val; k2 = v2", "  pad  ", "AbC123dEf", "[]^$"}
local patterns = {"a", "a*", "a+", "a-", "a?", ".", "%a+", "%d+", "%s*", "^h", "d$", "^$", "(%w+)", "(%w+)=(%w+)", "%((.-)%)", "%b()", "[%a%d]+", "[^%s]+", "[a-c]", "[]]", "[^]]", "()a()", "(a)(b)?", "%w-", "x%z?y", "(%s*)(.-)(%s*)$", "%.", "%-", "[%-%.]", "%u%l", "^(%a)", "k2?", ".-=", "[%]%[]"}
local out = {}
for _, s in ipairs(subjects) do
  for _, p in ipairs(patterns) do
    local r = {pcall(string.find, s, p)}
    local parts = {}
    for i = 1, 8 do parts[i] = tostring(r[i]) end
    table.insert(out, "F " .. string.format("%q %q", s, p) .. " " .. table.concat(parts, ","))
    for _, init in ipairs({2, -2, 10}) do
      local r2 = {pcall(string.find, s, p, init)}
      table.insert(out, "FI " .. init .. " " .. tostring(r2[1]) .. "," .. tostring(r2[2]) .. "," .. tostring(r2[3]))
    end
    local ok2, g2, n2 = pcall(string.gsub, s, p, "#", 2)
    table.insert(out, "G " .. tostring(ok2) .. " " .. tostring(g2) .. " " .. tostring(n2))
    local ok3, g3, n3 = pcall(string.gsub, s, p, function(a) return "[" .. tostring(a) .. "]" end)
    table.insert(out, "GF " .. tostring(ok3) .. " " .. tostring(g3) .. " " .. tostring(n3))
  end
end
for _, f in ipairs({"%5.2f", "%-8d|", "%+.3e", "%x", "%o", "%10.4s|", "%g", "%.0f", "%#o", "% d", "%05.1f", "%.10g"}) do
  for _, v in ipairs({1, 3.75, 255, 1e9, 0.000123456, 65}) do
    local ok, r = pcall(string.format, f, v)
    table.insert(out, "FMT " .. f .. " " .. tostring(v) .. " " .. tostring(ok) .. " " .. tostring(r))
  end
end
for _, l in ipairs(out) do print(l) end
