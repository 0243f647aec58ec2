#pragma once
// Shared parts of the screen-saver tests: the bundle installed like a user's copy and loaded
// into the test process, one ordered record of log lines and platform traces, screenshots,
// and a tiny HTTP server on loopback.

#include "platform/foundation/Geometry.h"
#include "platform/screensaver/ScreenSaverView.h"

#include "ScreenGrab.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {
class WebView;
class FrameLoadDelegate;
}  // namespace platform

namespace savertest {

// What every probe of the reachability monitor answers from now on (no system lookups).
void probeSays(bool reachable);

// A user's folder with a blank and a single quote in its name, as in "/Users/Jo O'Brien".
std::string userFolderName();

// Copies a built bundle folder into `folder` (made as needed); gives the new bundle's path.
std::string installBundleCopy(const std::string& bundle, const std::string& folder);

// Once per process: GTK and WebKit ready, the test build of the Brennex-Orvellum bundle (remote
// page and probe host on loopback) installed under $ORVELLUM_TEST_TMP/<user folder>/Library/Screen
// Savers/ and loaded. Gives the installed path.
const std::string& loadInstalledBundle();
// The folder that holds that "Users" folder; a test fails when its name would need escaping in a URL,
// so that expected addresses can be written out after it.
std::string installBase();
std::string resourcePathOf(const std::string& bundlePath);
// The remote page address compiled into that bundle.
std::string remotePageAddress();

// Makes a TelvaView through the class registry and initialises it; nullptr on failure.
std::shared_ptr<platform::ScreenSaverView> makeView(platform::Rect frame, bool preview);
platform::WebView& webViewOf(platform::ScreenSaverView& view);
platform::FrameLoadDelegate& delegateOf(platform::ScreenSaverView& view);

// Log lines become "log <message>", traces "trace <event>", in the order they happen.
class Events {
public:
    Events();
    ~Events();
    std::vector<std::string> all() const;
    size_t count(const std::string& entry) const;
    size_t countPrefix(const std::string& prefix) const;
    // Pumps the main context until the predicate holds over the record or the time-out passes.
    bool waitFor(const std::function<bool(const std::vector<std::string>&)>& done, double timeoutSeconds = 60);
    void clear();

private:
    void add(std::string entry);
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

// Deadlines are generous: a busy machine starts web processes slowly.
// Waits until a view made after `events` began has handled its watcher's first report and the
// page that report requested has finished loading or failed.
bool settle(Events& events, double timeoutSeconds = 60);

// Pumps the main context until the page's script gives "true" for the expression.
bool waitForPage(platform::WebView& webView, const std::string& expression, double timeoutSeconds = 60);

using testsupport::Rgb;
using testsupport::Screenshot;
// The root window of $DISPLAY.
using testsupport::grabScreen;

// Serves canned answers on 127.0.0.1 from a thread of its own.
class TinyHttpServer {
public:
    // Gives the whole response (headers and body) to write for a request line; the server
    // closes the connection after writing it, or holdSeconds later (a response that stalls).
    using Responder = std::function<std::string(const std::string& requestLine)>;
    explicit TinyHttpServer(Responder responder, double holdSeconds = 0);
    ~TinyHttpServer();
    int port() const { return port_; }
    std::vector<std::string> requests() const;

private:
    void serve();
    Responder responder_;
    double holdSeconds_ = 0;
    int listenFd_ = -1;
    int port_ = 0;
    int stopFd_ = -1;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace savertest

namespace savertest {
// A child program with stdout and stderr in a file; ended by its pid.
class Process {
public:
    Process(const std::vector<std::string>& argv, const std::string& outputFile);
    ~Process();  // SIGTERM, then SIGKILL if it lingers
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return pid_ > 0; }
    // SIGTERM and wait; gives the exit status, or -1 when it did not end within the time.
    int terminate(double timeoutSeconds = 60);
    // The messages of the log lines written so far ("... name[pid] message"), in order.
    std::vector<std::string> logMessages() const;
    std::string output() const;

private:
    int pid_ = -1;
    std::string outputFile_;
};

// Polls (without a main loop) until the predicate holds or the time-out passes.
bool pollUntil(const std::function<bool()>& done, double timeoutSeconds);
}  // namespace savertest
