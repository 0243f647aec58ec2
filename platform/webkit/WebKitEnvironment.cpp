#include <glob.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "platform/foundation/SystemLog.h"
#include "platform/webkit/WebViewNative.h"

namespace platform {
namespace {

bool hasRenderNode() {
    glob_t found{};
    const bool any = glob("/dev/dri/renderD*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    globfree(&found);
    return any;
}

}  // namespace

// Measured on Debian 12 with WebKitGTK 2.50 under Xvfb as root: the web view loads and paints
// with none of these; they keep it so where a GPU probe or the sandbox could fail. Values already
// in the environment win.
void prepareWebKitEnvironment() {
    static std::once_flag once;
    std::call_once(once, [] {
        // No GPU (Xvfb, CI): no DMA-BUF renderer and Mesa's software GL, instead of probing hardware.
        if (!hasRenderNode()) {
            setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
            setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        }
        // bubblewrap cannot always make its namespaces for root inside a container; screen savers
        // run as users, CI runs as root.
        if (geteuid() == 0) setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 0);
        if (!gtk_init_check(nullptr, nullptr))
            systemLog("WebView: cannot open the display (DISPLAY is not set or not reachable)");
    });
}

}  // namespace platform
