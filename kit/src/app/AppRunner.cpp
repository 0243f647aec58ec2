#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "ExecutablePath.h"
#include "app/CloseSignals.h"
#include "app/EventDispatch.h"
#include "gl/Renderer.h"
#include "ofAppRunner.h"
#include "ofLog.h"
#include "window/GlfwWindow.h"

namespace {

ofBaseApp* ownedApp = nullptr;
bool exitHandlerInstalled = false;

int targetFrameRate = 60;
float measuredFrameRate = 0;
unsigned long long frameNumber = 0;
bool escapeQuits = true;

// Runs at process exit: the application goes first, while its window and
// context still exist, then the window.
void releaseApp() {
    if (ownedApp) {
        ofBaseApp* app = ownedApp;
        ownedApp = nullptr;
        ofEventArgs args;
        app->exit(args);
        delete app;
    }
}

void exitHandler() {
    releaseApp();
    kit::window::destroy();
}

void enterExecutableFolder() {
    auto folder = platform::mainExecutableFolder();
    if (!folder || chdir(folder->empty() ? "/" : folder->c_str()) != 0)
        ofLogVerbose("ofAppRunner") << "couldn't make the executable's folder the working directory";
}

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void sleepUntil(double deadline) {
    timespec t;
    t.tv_sec = static_cast<time_t>(deadline);
    t.tv_nsec = static_cast<long>((deadline - static_cast<double>(t.tv_sec)) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
        if (kit::app::closeRequested()) return;
    }
}

}  // namespace

void ofSetupOpenGL(int w, int h, ofWindowMode screenMode) {
    if (!kit::window::open(w, h, screenMode != OF_WINDOW)) std::exit(1);
}

int ofRunApp(ofBaseApp* app) {
    if (!app) return 0;
    if (!kit::window::isOpen()) ofSetupOpenGL(1024, 768, OF_WINDOW);
    // A second run replaces the first application; each is released once.
    if (ownedApp && ownedApp != app) releaseApp();
    ownedApp = app;
    if (!exitHandlerInstalled) {
        std::atexit(exitHandler);
        exitHandlerInstalled = true;
    }
    enterExecutableFolder();
    kit::app::installCloseSignals();
    kit::app::clearCloseRequest();
    kit::window::setShouldClose(false);

    kit::app::EventDispatch events;
    kit::window::makeCurrent();
    int width = 0, height = 0;
    kit::window::surfaceSize(width, height);
    kit::gl::beginFrame(width, height);
    {
        ofEventArgs args;
        app->setup(args);
    }

    double nextFrame = now();
    double lastFrame = nextFrame;
    while (!kit::window::shouldClose()) {
        if (kit::app::closeRequested()) {
            kit::window::setShouldClose(true);
            break;
        }
        events.dispatch(*app, kit::window::poll());
        if (kit::app::closeRequested() || kit::window::shouldClose()) break;

        ofEventArgs args;
        app->update(args);
        kit::window::surfaceSize(width, height);
        kit::gl::beginFrame(width, height);
        app->draw(args);
        kit::window::swapBuffers();
        ++frameNumber;

        const double t = now();
        const double elapsed = t - lastFrame;
        lastFrame = t;
        if (elapsed > 0) measuredFrameRate = measuredFrameRate * 0.9f + static_cast<float>(1.0 / elapsed) * 0.1f;
        if (targetFrameRate > 0) {
            const double period = 1.0 / targetFrameRate;
            nextFrame += period;
            // After a stall (a modal dialog, say) start afresh instead of racing to catch up.
            if (nextFrame < t - period) nextFrame = t;
            sleepUntil(nextFrame);
        }
    }
    return 0;
}

ofBaseApp* ofGetAppPtr() { return ownedApp; }

void ofExit() { kit::app::requestClose(); }

namespace {

struct Size {
    int width = 0, height = 0;
};

Size surface() {
    Size size;
    kit::window::surfaceSize(size.width, size.height);
    return size;
}

Size windowArea() {
    Size size;
    kit::window::windowSize(size.width, size.height);
    return size;
}

}  // namespace

int ofGetWidth() { return surface().width; }
int ofGetHeight() { return surface().height; }
int ofGetWindowWidth() { return windowArea().width; }
int ofGetWindowHeight() { return windowArea().height; }

void ofSetWindowTitle(const char* title) { kit::window::setTitle(title); }
void ofSetFrameRate(int targetRate) { targetFrameRate = targetRate < 0 ? 0 : targetRate; }
float ofGetFrameRate() { return measuredFrameRate; }
float ofGetTargetFrameRate() { return static_cast<float>(targetFrameRate); }
unsigned long long ofGetFrameNum() { return frameNumber; }
void ofSetEscapeQuitsApp(bool quits) { escapeQuits = quits; }
bool ofGetEscapeQuitsApp() { return escapeQuits; }
