#include "ScreenGrab.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace testsupport {

namespace {

// A channel scaled to 0..255 from wherever the visual keeps it.
int channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = __builtin_ctzl(mask);
    const unsigned long max = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

std::optional<Screenshot> grab(Display* display, int left, int top, int width, int height) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    std::vector<Rgb> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            pixels[static_cast<size_t>(y) * width + x] =
                Rgb{channel(p, image->red_mask), channel(p, image->green_mask), channel(p, image->blue_mask)};
        }
    XDestroyImage(image);
    return Screenshot(width, height, std::move(pixels));
}

template <typename Use>
auto withDisplay(Use use) -> decltype(use(nullptr)) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return {};
    auto result = use(display);
    XCloseDisplay(display);
    return result;
}

}  // namespace

Screenshot::Screenshot(int width, int height, std::vector<Rgb> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {}

Rgb Screenshot::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return Rgb{};
    return pixels_[static_cast<size_t>(y) * width_ + x];
}

int Screenshot::countColour(const Rgb& colour, int x0, int y0, int x1, int y1, int tolerance) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(height_, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(width_, x1); ++x) n += at(x, y).near(colour, tolerance);
    return n;
}

Screenshot grabScreen(int left, int top, int width, int height) {
    return withDisplay([&](Display* d) { return grab(d, left, top, width, height); }).value_or(Screenshot());
}

Screenshot grabScreen() {
    return withDisplay([](Display* d) {
               XWindowAttributes root;
               XGetWindowAttributes(d, DefaultRootWindow(d), &root);
               return grab(d, 0, 0, root.width, root.height);
           })
        .value_or(Screenshot());
}

std::optional<Rgb> rootPixel(int x, int y) {
    return withDisplay([&](Display* d) -> std::optional<Rgb> {
        auto shot = grab(d, x, y, 1, 1);
        if (!shot) return std::nullopt;
        return shot->at(0, 0);
    });
}

}  // namespace testsupport
