x = "esc\n\t\"\\\065\0" .. 'q' .. [[long
[[nested]] text]] -- comment
--[[ long comment
]]
y = 0x10 + 1e-3 + .5 + 3.
