-- The particle library. Every particle system runs it in its own script state before the
-- effect's script: it declares the members the renderer reads, gives values and members
-- their operators, and offers the helpers effect scripts are written with.
--
-- Expressions are not computed here. Operators and the "f" functions build value tables
-- ({cmd = name, params = {...}}); Init and Anim hand a finished statement to the engine,
-- which compiles it into the stream that runs for every particle.

kBlendNormal = 0
kBlendOpaque = 1
kBlendAdditiveAlpha = 2
kBlendSubtractive = 3
kBlendMode = "blendmode"

ValueMT = {}

function CreateValue(name, args)
    return setmetatable({ cmd = name, params = args }, ValueMT)
end

-- The seven operators, alike for value tables and member handles. Unary minus has no
-- particle function: a statement that uses it is refused when it is compiled.
local function SetOperators(mt)
    local commands = { __lt = "lt", __le = "le", __add = "add", __sub = "sub",
                       __div = "div", __mul = "mul", __unm = "unm" }
    for event, command in pairs(commands) do
        local name = command
        mt[event] = function(a, b) return CreateValue(name, { a, b }) end
    end
end

SetOperators(ValueMT)
SetOperators(ParticleMemberMT)

-- member[k] is the k-th float of the member (from 1); any other key is a method.
ParticleMemberMT.__index = function(handle, key)
    if type(key) == "number" then
        local offset = GetParticleMemberParts(handle)
        return CreateValue("index", { offset, key })
    end
    return ParticleMemberMT[key]
end

local function AssignStatement(handle, p)
    local offset, size = GetParticleMemberParts(handle)
    CompileParameters({ CreateValue("assign", { p, offset, size }) })
end

-- member:Init(p) sets the member from p when a particle is made; member:Anim(p) at every step.
function ParticleMemberMT.Init(handle, p)
    AssignStatement(handle, p)
    AccumulateInitStream()
end

function ParticleMemberMT.Anim(handle, p)
    AssignStatement(handle, p)
    AccumulateAnimStream()
end

function fGreater(a, b) return fLess(b, a) end
function fGreaterEqual(a, b) return fLessEqual(b, a) end

function Init(statement)
    CompileParameters({ statement })
    AccumulateInitStream()
end

function Anim(statement)
    CompileParameters({ statement })
    AccumulateAnimStream()
end

-- Compiles each element in order and returns their sizes. A nested command compiles its own
-- parameters through here again, into a table of its own; the newest is also `sizes`.
function CompileParameters(t)
    local result = {}
    sizes = result
    table.foreachi(t, function(i, v) result[i] = CompileParam(v) end)
    return result
end

-- Create is the effect's own: it runs after every spawn.
function Spawn(n)
    CreateParticles(n)
    Create()
end

function Vec2(x, y) return setmetatable({ x, y }, ValueMT) end
function Vec3(x, y, z) return setmetatable({ x, y, z }, ValueMT) end
function Color(r, g, b, a) return setmetatable({ r, g, b, a }, ValueMT) end

function Do(what, ...)
    _Do(what, arg)
end

function Gravity(amount)
    DoVelocity("vAdd", Vec3(0, amount, 0))
end

function SetBlendMode(mode, layer)
    SetRendererOption1(kBlendMode, mode)
end

-- A spawn counter for a steady rate: each call adds the step's milliseconds and returns the
-- whole particles due, keeping the remainder for the next call.
function NewParticleGenerator()
    local a = 0
    ParticlesPerSecond = function(pps, ms)
        a = a + ms
        local n = math.floor(a / 1000 * pps)
        -- Nothing due takes nothing away; a rate of 0 would otherwise leave NaN behind.
        if n ~= 0 then a = a - math.floor(n * 1000 / pps) end
        return n
    end
    return ParticlesPerSecond
end

-- True from the call after `ms` milliseconds have been used up.
function NewTimeout(ms)
    local d = ms
    return function(step)
        if d < 0 then return true end
        d = d - step
        return false
    end
end

function SetTexture(name)
    _SetTexture(name)
end

function RequireVelocity()
    if pVelocity == nil then pVelocity = Allocate(2) end
end

-- The velocity grows by accel pixels per second, every second.
function SetUpGravity(accel)
    RequireVelocity()
    pVelocity:Anim(pVelocity + fTimeScale(Vec2(0, accel)))
end

-- The effect's own Update(seconds) replaces this; the system calls it at every step.
function Update()
end

-- The renderer's members, in the order of its default particle: position, up vector,
-- scale, colour, frame.
pPosition = Allocate(2)
pUp = Allocate(2)
pScale = Allocate(1)
pColor = Allocate(4)
pFrame = Allocate(1)
