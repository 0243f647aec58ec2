#pragma once

#include <ostream>

namespace testsupport {

// A colour as the tests compare it: 8-bit channels.
struct Rgb {
    int r = 0, g = 0, b = 0;
    // Whether each channel is within tolerance of the other colour's.
    bool near(const Rgb& o, int tolerance = 6) const;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::ostream& operator<<(std::ostream& os, const Rgb& c);

}  // namespace testsupport
