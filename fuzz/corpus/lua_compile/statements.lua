local a, b = 1, "two"
function g.h:m(x, ...) return x, arg.n end
for i = 10, 1, -2 do if i > 5 then break elseif i then a = a + i else a = nil end end
for k, v in pairs({x = 1, [2] = {3}}) do repeat b = b .. k until true end
while a < 100 do a = a * 2 end
do local t = {f = function() return not nil and -a ^ 2 .. "s" end; 1, 2; n = 3} end
return a <= b or a ~= b and (a == b)
