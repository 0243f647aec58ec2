#include "Screenshot.h"

#include "Spawn.h"
#include "RunLoopWaits.h"

namespace testsupport {

std::optional<Rgb> waitForRootPixel(int x, int y, const std::function<bool(const Rgb&)>& wanted,
                                    double timeoutSeconds) {
    std::optional<Rgb> last;
    platform::RunLoop::runUntil(
        [&] {
            last = rootPixel(x, y);
            if (last && wanted(*last)) return true;
            platform::RunLoop::runFor(0.05);
            return false;
        },
        timeoutSeconds);
    return last;
}

bool snapshotRootToPng(const std::string& path) { return runProgram({"import", "-window", "root", path}) == 0; }

}  // namespace testsupport
