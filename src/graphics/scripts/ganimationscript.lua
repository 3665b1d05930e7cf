-- The commands of animation scripts. Every animated sprite's script state runs this chunk
-- before the animation's own script; the capitalised functions it calls are the sprite's
-- bindings. Frame numbers in frame lists count from 1, SetCurrentFrame counts from 0.

-- How long each frame of a list is shown, in milliseconds.
local frameDuration = 16

alpha = 1
alphadelta = 0
alphacount = 0

function delay(ms)
    frameDuration = ms
end

-- Waits without changing the frame.
function pause(ms)
    WaitLuaNextFrame(ms)
end

function showFrame()
    WaitLuaNextFrame(frameDuration)
end

-- Fades to 0 over the next n frames.
function fadeout(n)
    alphadelta = -alpha / n
    alphacount = n
end

-- Fades to 1 over the next n frames.
function fadein(n)
    alphadelta = (1 - alpha) / n
    alphacount = n
end

function setAlpha(a)
    alpha = a
    SetAlpha(a)
end

function frames(t)
    count = table.getn(t)
    for i = 1, count do
        frame = t[i]
        if alphacount ~= 0 then
            alpha = alpha + alphadelta
            SetAlpha(alpha)
            alphacount = alphacount - 1
            if alphacount == 0 then
                alphadelta = 0
            end
        end
        SetCurrentFrame(frame - 1)
        WaitLuaNextFrame(frameDuration)
    end
end

function loop(n, t)
    for i = 1, n do
        frames(t)
    end
end

-- Switches to another animation file: its script is defined here and its function (t.anim,
-- "DoAnim" when not given) goes on within the running coroutine.
function run(t)
    local file = t[1]
    local image = t.image or ""
    local mask = t.mask or ""
    local anim = t.anim or "DoAnim"
    if Load(file, image, mask) then
        local body = loadstring(GetScript() .. "; " .. anim .. "()")
        if body then
            body()
        end
    end
end

function die()
    Die()
end

function halt()
    Pause(true, -1)
end

function isPlaying(depth)
    return IsPlaying(depth or -1)
end

function endReferences()
end

function stop(depth)
    Pause(true, depth or -1)
end

function random(a, b)
    return Random(a, b)
end
