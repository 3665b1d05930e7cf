#pragma once
// The room every instrument sends a share of its sound to: parallel damped comb filters
// followed by all-pass diffusers, tuned a little differently on each side for width.

#include <vector>

// Adds the room's answer to `input` (both sides) onto `left` and `right`. size and damping
// 0..1; the buffers are equally long.
void AddReverb(const std::vector<float>& inputLeft, const std::vector<float>& inputRight, float size, float damping,
               int rate, std::vector<float>& left, std::vector<float>& right);
