-- The sparkle of a block explosion. Each explosion slot of the board runs this script; the
-- board moves the slot's emitter along a thrown arc and the script reads its position as
-- "dLocus". While the slot is active the emitter sheds spinning stars that drift out, fall a
-- little and fade. The board stops calling Update once the slot is done, so the emitter
-- needs no end of its own; a slot aimed again simply goes on shedding.

SetTexture("spark.png")
SetBlendMode(kBlendAdditiveAlpha)

RequireVelocity()
local pAge = Allocate(1)
local pSpin = Allocate(1)
-- The pool is sized by the members allocated so far, so it comes after the last of them.
SetNumParticles(48)

-- Born on the emitter, thrown out in any direction, in one of the block colours' lights.
pPosition:Init(dLocus + f2dRadius(fRange(0, 5)))
pVelocity:Init(f2dRadius(fRange(15, 80)))
pScale:Init(fRange(0.35, 0.85))
pColor:Init(fPick(Color(1, 0.95, 0.7, 1), Color(1, 1, 1, 1), Color(0.75, 0.9, 1, 1), Color(1, 0.75, 0.85, 1)))
pAge:Init(0)
pSpin:Init(fRange(0, 6.2831853))

-- Ages in seconds, drifts, falls a little, spins, and fades out over its last 0.4 s.
pAge:Anim(pAge + fTimeScale(1))
SetUpGravity(90)
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pUp:Anim(f2dRotation(pSpin + pAge * 5))
pColor:Anim(fVec(pColor[1], pColor[2], pColor[3], fFade(pAge, 1, 0.45, 1, 0.4, 0)))
Anim(fExpire(fLess(0.85, pAge)))

local perSecond = NewParticleGenerator()

function Create()
end

function Update(seconds)
    Spawn(perSecond(50, seconds * 1000))
end
