-- Binary trees: allocation of many short-lived tables and a few long-lived ones.
local function bottomUp(depth)
  if depth == 0 then return {} end
  depth = depth - 1
  return {bottomUp(depth), bottomUp(depth)}
end

local function check(tree)
  local left = tree[1]
  if left then return 1 + check(left) + check(tree[2]) end
  return 1
end

local maxDepth = tonumber(arg and arg[1]) or 14
local minDepth = 4
if maxDepth < minDepth + 2 then maxDepth = minDepth + 2 end

local stretch = maxDepth + 1
print("stretch tree of depth " .. stretch .. "\t check: " .. check(bottomUp(stretch)))
local longLived = bottomUp(maxDepth)
for depth = minDepth, maxDepth, 2 do
  local iterations = 2 ^ (maxDepth - depth + minDepth)
  local total = 0
  for i = 1, iterations do total = total + check(bottomUp(depth)) end
  print(iterations .. "\t trees of depth " .. depth .. "\t check: " .. total)
end
print("long lived tree of depth " .. maxDepth .. "\t check: " .. check(longLived))
