#pragma once
// The picture the program shows until its screens exist: four columns of falling blocks and
// a bouncing tile over a calm background, drawn through the renderer as one frame.

#include <cstdint>

class TRenderer;

// Draws and presents one frame of the scene at application time `timeMs` on a display of
// width x height; false when the renderer could not begin a frame (device lost, background).
bool DrawIdleScene(TRenderer& renderer, uint32_t timeMs, int width, int height);

// The background colour, red, green, blue, alpha (0..1).
extern const float kIdleSceneBackground[4];
