-- A package for require: counts how often it is run and reports the name it was loaded by.
loadCount = (loadCount or 0) + 1
local M = {name = _REQUIREDNAME}
function M.twice(x) return 2 * x end
return M
