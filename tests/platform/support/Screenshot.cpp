#include "Screenshot.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

#include "RunLoopWaits.h"

extern char** environ;

namespace testsupport {

bool near(const Rgb& colour, const Rgb& wanted, int tolerance)
{
    return std::abs(colour.r - wanted.r) <= tolerance && std::abs(colour.g - wanted.g) <= tolerance &&
           std::abs(colour.b - wanted.b) <= tolerance;
}

std::optional<Rgb> rootPixel(int x, int y)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return std::nullopt;
    std::optional<Rgb> result;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image) {
        const unsigned long pixel = XGetPixel(image, 0, 0);
        Visual* visual = DefaultVisual(display, DefaultScreen(display));
        auto channel = [pixel](unsigned long mask) {
            int shift = 0;
            while (mask && !(mask & 1)) {
                mask >>= 1;
                ++shift;
            }
            return mask ? static_cast<int>(((pixel >> shift) & mask) * 255 / mask) : 0;
        };
        result = Rgb{channel(visual->red_mask), channel(visual->green_mask), channel(visual->blue_mask)};
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return result;
}

std::optional<Rgb> waitForRootPixel(int x, int y, const std::function<bool(const Rgb&)>& wanted,
                                    double timeoutSeconds)
{
    std::optional<Rgb> last;
    platform::RunLoop::runUntil(
        [&] {
            last = rootPixel(x, y);
            if (last && wanted(*last))
                return true;
            platform::RunLoop::runFor(0.05);
            return false;
        },
        timeoutSeconds);
    return last;
}

bool snapshotRootToPng(const std::string& path)
{
    const char* argv[] = {"import", "-window", "root", path.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "import", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace testsupport
