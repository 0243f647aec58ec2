// Screenshots of the X display for pixel probes.
#include "SaverTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>

namespace savertest {

int Screenshot::countColour(std::uint32_t rgb, int x0, int y0, int x1, int y1, int tolerance) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
            std::uint32_t p = at(x, y);
            bool near = true;
            for (int shift = 0; shift < 24; shift += 8)
                near = near && std::abs(int((p >> shift) & 0xff) - int((rgb >> shift) & 0xff)) <= tolerance;
            n += near;
        }
    return n;
}

Screenshot grabScreen() {
    Screenshot shot;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return shot;
    Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    XGetWindowAttributes(display, root, &attributes);
    XImage* image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image) {
        shot.width = attributes.width;
        shot.height = attributes.height;
        shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                unsigned long p = XGetPixel(image, x, y);
                std::uint32_t r = (p & image->red_mask) >> __builtin_ctzl(image->red_mask);
                std::uint32_t g = (p & image->green_mask) >> __builtin_ctzl(image->green_mask);
                std::uint32_t b = (p & image->blue_mask) >> __builtin_ctzl(image->blue_mask);
                shot.pixels[static_cast<size_t>(y) * shot.width + x] = (r << 16) | (g << 8) | b;
            }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return shot;
}

}  // namespace savertest
