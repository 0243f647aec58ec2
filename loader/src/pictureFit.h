#pragma once

#include <optional>

// The size a picture of w x h takes when scaled, proportions kept, to fit an area of areaWidth x areaHeight.
struct FittedSize {
    int width;
    int height;
};

// Single-precision arithmetic throughout: a side can come out one pixel short of the area.
// No size for an empty picture (nothing to scale by); each side is at least one pixel, so a
// very long or very tall picture still gets a size the resize takes.
std::optional<FittedSize> fitToArea(float w, float h, float areaWidth, float areaHeight);
