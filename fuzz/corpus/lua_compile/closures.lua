return function(a) local function f() return a end return f end
