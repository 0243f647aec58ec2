#include <cstdlib>
#include <mutex>
#include <unistd.h>

#include "platform/foundation/SystemLog.h"
#include "platform/webkit/WebViewImpl.h"

namespace platform {

void prepareWebKitEnvironment()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Software rendering without compositing or DMA-BUF: Xvfb and headless machines have
        // no GPU, and the web view shows a page, nothing that needs acceleration.
        setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
        setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        // The bubblewrap sandbox cannot start for root in a container; screen savers run as
        // users, but CI runs as root.
        if (geteuid() == 0)
            setenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "1", 0);
        if (!gtk_init_check(nullptr, nullptr))
            systemLog("WebView: cannot open the display (DISPLAY is not set or not reachable)");
    });
}

} // namespace platform
