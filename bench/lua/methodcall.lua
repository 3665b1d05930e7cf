-- Method calls: objects with metatables, self calls and field updates.
local Toggle = {}
Toggle.__index = Toggle
function Toggle.new(state) return setmetatable({state = state}, Toggle) end
function Toggle:value() return self.state end
function Toggle:activate() self.state = not self.state; return self end

local NthToggle = setmetatable({}, {__index = Toggle})
NthToggle.__index = NthToggle
function NthToggle.new(state, max)
  local t = Toggle.new(state)
  t.countMax = max
  t.counter = 0
  return setmetatable(t, NthToggle)
end
function NthToggle:activate()
  self.counter = self.counter + 1
  if self.counter >= self.countMax then
    self.state = not self.state
    self.counter = 0
  end
  return self
end

local n = tonumber(arg and arg[1]) or 3000000
local val = true
local toggle = Toggle.new(val)
for i = 1, n do val = toggle:activate():value() end
print(val)
val = true
local ntoggle = NthToggle.new(val, 3)
for i = 1, n do val = ntoggle:activate():value() end
print(val)
