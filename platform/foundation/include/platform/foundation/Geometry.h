#pragma once

namespace platform {

struct Point {
    double x = 0;
    double y = 0;
};

struct Size {
    double width = 0;
    double height = 0;
};

struct Rect {
    Point origin;
    Size size;
};

inline Rect makeRect(double x, double y, double width, double height) { return Rect{Point{x, y}, Size{width, height}}; }

}  // namespace platform
