local t = {&4 &2 1, 2} for i = 1, 3 do if i == 2 then continue end t[i] = L"a\x263a" .. i end while true do break 1 end return 1 << 4 | 0xff >> 2
