#pragma once
// Where a description puts a window. Positions and sizes are plain pixels or codes relative
// to the parent: a position from 40001 to 106666 is measured from the parent's centre (80000
// centres the window), one of 106667 or more from the far edge (160000 is flush with it), a
// negative one back from the far edge; a size above 80000 reaches the far edge less
// 160000 - size, a negative one means the position names the far edge. Alignment bits shift
// the position by half or all of the size first.

#include <cstdint>

// Alignment bits of "align" (and of text rotation origins).
constexpr int kAlignCentreX = 1;
constexpr int kAlignRight = 2;
constexpr int kAlignCentreY = 4;
constexpr int kAlignBottom = 8;

struct TPlacementInput {
    int32_t x = 0, y = 0, width = 0, height = 0;
    int align = 0;
    bool hasParent = false;
    int32_t parentWidth = 0, parentHeight = 0;
};

struct TPlacement {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// One axis: position and size against the parent's extent, with the centre and far-edge
// alignment bits of that axis.
void ResolveAxis(int32_t& position, int32_t& size, bool centre, bool farEdge, bool hasParent, int32_t extent);

// Both axes; false when the placement cannot be resolved yet (a code against a parent of
// size 0, or a relative position with no size), which leaves the window as it is.
bool ResolvePlacement(const TPlacementInput& input, TPlacement& out);
