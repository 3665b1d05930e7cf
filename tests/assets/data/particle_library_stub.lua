-- A stand-in for the particle library and the particle system's functions, for checking the
-- game's particle scripts without a particle system: it knows the library's names, records
-- nothing, and stops a script that calls a name the library does not have, passes something
-- that is no value (a misspelt member is nil), or allocates a member after sizing the pool.

local sized = false
local allocated = 0
stubTextures = {}

local function isValue(v)
    return type(v) == "number" or (type(v) == "table" and (rawget(v, "isValue") or rawget(v, "isMember")) ~= nil)
end

local function check(name, args)
    for i = 1, table.getn(args) do
        if not isValue(args[i]) then error(name .. ": argument " .. i .. " is a " .. type(args[i]), 3) end
    end
end

ValueMT = {}
function CreateValue(name, args)
    check(name, args)
    return setmetatable({isValue = true, cmd = name, params = args}, ValueMT)
end
for _, op in ipairs({"add", "sub", "mul", "div", "lt", "le", "unm"}) do
    local command = op
    ValueMT["__" .. op] = function(a, b) return CreateValue(command, {a, b}) end
end

local members = {}
function members.Init(handle, p) check("Init", {p}) end
function members.Anim(handle, p) check("Anim", {p}) end
ParticleMemberMT = {}
for op, f in pairs(ValueMT) do ParticleMemberMT[op] = f end
ParticleMemberMT.__index = function(handle, key)
    if type(key) == "number" then return CreateValue("index", {0, key}) end
    return members[key] or error("a member has no '" .. tostring(key) .. "'", 2)
end

function Allocate(n)
    if sized then error("Allocate after SetNumParticles: the pool would be too small for the member", 2) end
    allocated = allocated + n
    return setmetatable({isMember = true, size = n}, ParticleMemberMT)
end
function SetNumParticles(n)
    if type(n) ~= "number" or n < 1 then error("SetNumParticles needs a count", 2) end
    sized = true
end

kBlendNormal, kBlendOpaque, kBlendAdditiveAlpha, kBlendSubtractive = 0, 1, 2, 3
kBlendMode = "blendmode"
pPosition = Allocate(2)
pUp = Allocate(2)
pScale = Allocate(1)
pColor = Allocate(4)
pFrame = Allocate(1)
dLocus = setmetatable({isMember = true, size = 2}, ParticleMemberMT)

for _, name in ipairs({"fTimeScale", "fAge", "fPick", "fFade", "f2dRadius", "f2dRotation", "fVec", "fRange",
                       "fExpire", "fLess", "fLessEqual"}) do
    local command = name
    _G[name] = function(...) return CreateValue(command, arg) end
end
function fGreater(a, b) return fLess(b, a) end
function fGreaterEqual(a, b) return fLessEqual(b, a) end
function Vec2(x, y) return CreateValue("vec", {x, y}) end
function Vec3(x, y, z) return CreateValue("vec", {x, y, z}) end
function Color(r, g, b, a) return CreateValue("vec", {r, g, b, a}) end
function Init(statement) check("Init", {statement}) end
function Anim(statement) check("Anim", {statement}) end
function Spawn(n)
    if type(n) ~= "number" then error("Spawn needs a number", 2) end
    Create()
end
function SetBlendMode(mode, layer)
    if type(mode) ~= "number" then error("SetBlendMode needs a mode", 2) end
end
function SetTexture(name) table.insert(stubTextures, name) end
function RequireVelocity() if rawget(_G, "pVelocity") == nil then pVelocity = Allocate(2) end end
function SetUpGravity(accel) RequireVelocity(); pVelocity:Anim(pVelocity + fTimeScale(Vec2(0, accel))) end
function NewParticleGenerator() return function(pps, ms) return 1 end end
function NewTimeout(ms) return function(step) return false end end
function RandomRange(lo, hi) return lo end
function RandomFloat() return 0.5 end
function Done() end
function Update() end

-- From here on, a name the library does not define is an error.
setmetatable(_G, {__index = function(_, name) error("the particle library has no '" .. tostring(name) .. "'", 2) end})
