-- Patterns: find, gsub and their captures.
local function show(...)
  local parts = {}
  for i = 1, arg.n do parts[i] = tostring(arg[i]) end
  print(table.concat(parts, " "))
end

-- plain finds, init positions, the plain flag
show(string.find("hello world", "wor"), string.find("hello", "l"), string.find("hello", "l", 4))
show(string.find("hello", "xyz"), string.find("hello", ""), string.find("hello", "", 10), string.find("", ""))
show(string.find("a.b", ".", 1, true), string.find("a+b", "+", 1, true), string.find("hello", "l", -2))
show(string.find("a.b.c", "%.", 3), string.find("abc", "b", -10))

-- classes and their complements
local subject = "Ab1 _\t\n!z9Z\0x"
for _, class in ipairs({"%a", "%d", "%l", "%s", "%u", "%w", "%x", "%p", "%c", "%z",
                        "%A", "%D", "%S", "%W", "."}) do
  local _, n = string.gsub(subject, class, "")
  show(class, n)
end

-- sets, ranges, negated sets, escapes inside sets, a literal ] first
show(string.find("hello123", "[0-9]+"), string.find("abc-def", "[%-]"), string.find("x]y", "[]]"))
show(string.find("hello", "[^hel]"), string.find("a_b", "[%w_]+"), string.find("ABCdef", "[a-z]+"))
show(string.gsub("a1b2c3", "[%d]", "#"), string.gsub("aXbYc", "[^%l]", "."))

-- repetition: greedy, lazy, optional, one or more
show(string.find("aaab", "a*"), string.find("aaab", "a+b"), string.find("aaab", "a-b"), string.find("b", "a?b"))
show(string.find("<a><b>", "<.*>"), string.find("<a><b>", "<.->"), string.find("xyz", "x?y?z?w?"))
show(string.gsub("one two three", "%s*", "-"))

-- anchors
show(string.find("hello", "^hel"), string.find("hello", "^el"), string.find("hello", "lo$"),
     string.find("hello", "l$"), string.find("a$b", "$b"), string.find("hello", "^hello$"))
show(string.gsub("hello hello", "^hello", "X"), string.gsub("aaa", "^a", "b"))

-- captures, position captures, back-references
show(string.find("key = value", "(%w+)%s*=%s*(%w+)"))
show(string.find("hello", "()ll()"))
show(string.find("abcabc", "(abc)%1"), string.find("say 'hi' or \"bye\"", "([\"'])(.-)%1"))
show(string.find("2024-01-15", "(%d+)-(%d+)-(%d+)"))
show(string.find("nested", "((n)(e))"))
show(string.find("  trim  ", "^%s*(.-)%s*$"))

-- balanced matches
show(string.find("f(a(b)c)d", "%b()"), string.gsub("[x] and [y [z]]", "%b[]", "B"))
show(string.find("no close (here", "%b()"))

-- gsub replacement strings: captures, %% and other escaped characters
show(string.gsub("hello world", "(%w+)", "<%1>"))
show(string.gsub("hello world", "(%w+) (%w+)", "%2 %1"))
show(string.gsub("abc", "%w", "%%"), string.gsub("abc", "b", "%x"))
show(string.gsub("hello", "", "-"))
-- a % at the very end of the replacement gives the zero byte that ends every string
show(string.gsub("abc", "b", "%") == "a\0c")
-- the replacement is a string or a function, never a table
show(pcall(string.gsub, "abc", ".", {a = 1}))
show(pcall(function() return string.gsub("abc", ".", {a = 1}) end))
-- a pattern ends at its first zero byte
show(string.gsub("abc", "b\0c", "X"), string.find("a.b", "\0."), string.find("xa\0b", "a\0"))

-- gsub with a count limit
show(string.gsub("aaaa", "a", "b", 2), string.gsub("aaaa", "a", "b", 0), string.gsub("aaaa", "a", "b", 10))

-- gsub with a function: captures as arguments, whole match when there are none
show(string.gsub("1 2 3", "%d", function(d) return d * 2 end))
show(string.gsub("x=1,y=2", "(%w+)=(%w+)", function(k, v) return v .. k end))
show(string.gsub("abc", "()", function(p) return p end))

-- matching is byte-based and handles zeros and high bytes
show(string.find("a\0b", "\0"), string.find("a\0b", "%z"), string.find("\200\201", "[\200-\210]+"))

-- long subjects: the matcher walks them without running out of stack
local long = string.rep("a", 100000) .. "b"
show(string.find(long, "a*b"), string.find(long, "a-b"), string.find(long, ".-b$"))
local count = 0
for _ in string.gfind(string.rep("word ", 1000), "%a+") do count = count + 1 end
show(count)

-- a typical use: splitting and trimming
local fields = {}
string.gsub("alpha, beta,gamma ,  delta", "%s*([^,]+)", function(f)
  table.insert(fields, (string.gsub(f, "%s+$", "")))
end)
show(table.concat(fields, "|"))
