#include "loaderUnderTest.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <tuple>

namespace fs = std::filesystem;

#ifndef ORVELLUM_XDND_DROP_TOOL
#define ORVELLUM_XDND_DROP_TOOL ORVELLUM_BINARY_DIR "/tests/tools/xdnd-drop"
#endif

namespace {

XErrorHandler defaultErrorHandler = nullptr;

// A window listed a moment ago may be gone by the time it is asked about (another process's
// window closing): that is no error for the tests, which just look again. Others stay fatal.
int ignoreVanishedWindows(Display* d, XErrorEvent* error) {
    if (error->error_code == BadWindow) {
        return 0;
    }
    return defaultErrorHandler(d, error);
}

Display* display() {
    static Display* connection = [] {
        Display* d = XOpenDisplay(nullptr);
        if (d == nullptr) {
            throw std::runtime_error("cannot open the X display");
        }
        defaultErrorHandler = XSetErrorHandler(ignoreVanishedWindows);
        return d;
    }();
    return connection;
}

std::string testFolder() {
    const char* tmp = std::getenv("ORVELLUM_TEST_TMP");
    return tmp != nullptr && *tmp != '\0' ? tmp : fs::temp_directory_path().string();
}

std::string windowProperty(Window w, const char* name) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty(display(), w, XInternAtom(display(), name, False), 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32 && count > 0) {
            value = std::to_string(*reinterpret_cast<unsigned long*>(data));
        } else if (format == 8) {
            value.assign(reinterpret_cast<char*>(data), count);
        }
        XFree(data);
    }
    return value;
}

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::string::size_type at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const CursorPicture& c) {
    return os << "cursor " << c.width << "x" << c.height << " hot " << c.xhot << "," << c.yhot << " #" << std::hex
              << c.hash << std::dec;
}

CursorPicture currentCursor() {
    CursorPicture shape;
    XFixesCursorImage* image = XFixesGetCursorImage(display());
    if (image == nullptr) {
        return shape;
    }
    shape.width = image->width;
    shape.height = image->height;
    shape.xhot = image->xhot;
    shape.yhot = image->yhot;
    std::uint64_t hash = 1469598103934665603ull;
    for (int i = 0; i < image->width * image->height; ++i) {
        hash = (hash ^ static_cast<std::uint32_t>(image->pixels[i])) * 1099511628211ull;
    }
    shape.hash = hash;
    XFree(image);
    return shape;
}

// XTest directly: once XSync returns the server has moved the pointer (xdotool's --sync can
// wait many seconds for a move that is no move at all).
void movePointerOnScreen(int x, int y) {
    XTestFakeMotionEvent(display(), -1, x, y, CurrentTime);
    XSync(display(), False);
}

bool eventually(const std::function<bool()>& condition, Seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::vector<std::string> environmentFor(const std::string& user, const std::vector<std::string>& extra) {
    std::vector<std::string> environment;
    for (const std::string& e : testsupport::currentEnvironment()) {
        if (e.rfind("USER=", 0) != 0) {
            environment.push_back(e);
        }
    }
    if (!user.empty()) {
        environment.push_back("USER=" + user);
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

pid_t spawnProgram(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                   const std::string& outPath, const std::string& errPath) {
    testsupport::SpawnOptions options;
    options.environment = environment;
    options.outPath = outPath;
    options.errPath = errPath;
    const pid_t pid = testsupport::spawn(arguments, options);
    if (pid <= 0) {
        throw std::runtime_error("cannot start " + arguments[0]);
    }
    return pid;
}

LoaderUnderTest::LoaderUnderTest() : LoaderUnderTest(Options{}) {}

LoaderUnderTest::LoaderUnderTest(const Options& options) { start(options); }

LoaderUnderTest::~LoaderUnderTest() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status;
        waitpid(pid_, &status, 0);
    }
}

void LoaderUnderTest::start(const Options& options) {
    static std::atomic<int> started{0};
    folder_ = testFolder() + "/loader-" + std::to_string(getpid()) + "-" + std::to_string(started++);
    fs::remove_all(folder_);
    fs::create_directories(folder_);

    // A private copy of the bundle and its data folder, so that scratch files stay with this run.
    const fs::path dist = ORVELLUM_DIST_DIR;
    const std::string bundle = "Brennex Orvellum logo loader.app";
    fs::copy(dist / bundle, fs::path(folder_) / bundle, fs::copy_options::recursive);
    fs::copy(dist / "data", fs::path(folder_) / "data", fs::copy_options::recursive);
    appDir_ = folder_ + "/" + bundle + "/Contents/MacOS";
    fs::remove_all(appDir_ + "/Resources");
    std::string executable = appDir_ + "/Brennex Orvellum logo loader";
    if (options.program == Program::Probe) {
        executable = appDir_ + "/orvellum-loader-probe";
        fs::copy_file(ORVELLUM_LOADER_PROBE, executable);
    }

    outPath_ = folder_ + "/stdout.txt";
    errPath_ = folder_ + "/stderr.txt";

    movePointerOnScreen(options.pointerX, options.pointerY);
    std::vector<std::string> arguments = options.launcher;
    arguments.push_back(executable);
    pid_ = spawnProgram(arguments, environmentFor(options.user, options.extraEnvironment), outPath_, errPath_);
    window_ = findWindow(kPatience);
    if (window_ == 0) {
        throw std::runtime_error("the loader's window did not appear; stderr: " + err());
    }
    std::tie(originX_, originY_) = windowOrigin(window_);
}

unsigned long LoaderUnderTest::findWindow(Seconds timeout, const std::string& title) const {
    return title.empty() ? windowOfProcess(pid_, 1024, 768, timeout) : windowOfProcess(pid_, title, timeout);
}

namespace {

Window findTopLevel(pid_t pid, const std::function<bool(Window, const XWindowAttributes&)>& wanted, Seconds timeout) {
    Window found = 0;
    eventually(
        [&] {
            Window root, parent, *children = nullptr;
            unsigned count = 0;
            XSync(display(), False);
            if (XQueryTree(display(), DefaultRootWindow(display()), &root, &parent, &children, &count) == 0) {
                return false;
            }
            for (unsigned i = 0; i < count && found == 0; ++i) {
                XWindowAttributes attributes;
                if (windowProperty(children[i], "_NET_WM_PID") == std::to_string(pid) &&
                    XGetWindowAttributes(display(), children[i], &attributes) && attributes.map_state == IsViewable &&
                    wanted(children[i], attributes)) {
                    found = children[i];
                }
            }
            if (children != nullptr) {
                XFree(children);
            }
            return found != 0;
        },
        timeout);
    return found;
}

}  // namespace

unsigned long windowOfProcess(pid_t pid, int width, int height, Seconds timeout) {
    return findTopLevel(
        pid, [&](Window, const XWindowAttributes& a) { return a.width == width && a.height == height; }, timeout);
}

unsigned long windowOfProcess(pid_t pid, const std::string& title, Seconds timeout) {
    return findTopLevel(
        pid, [&](Window w, const XWindowAttributes&) { return windowProperty(w, "_NET_WM_NAME") == title; }, timeout);
}

std::pair<int, int> windowOrigin(unsigned long window) {
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display(), window, DefaultRootWindow(display()), 0, 0, &x, &y, &child);
    return {x, y};
}

std::string LoaderUnderTest::out() const { return readFile(outPath_); }
std::string LoaderUnderTest::err() const { return readFile(errPath_); }

bool LoaderUnderTest::waitForErr(const std::string& text, int count, Seconds timeout) const {
    return eventually([&] { return countOf(err(), text) >= count; }, timeout);
}

bool LoaderUnderTest::waitForOut(const std::string& text, int count, Seconds timeout) const {
    return eventually([&] { return countOf(out(), text) >= count; }, timeout);
}

void LoaderUnderTest::moveTo(int x, int y) { movePointerOnScreen(originX_ + x, originY_ + y); }

void LoaderUnderTest::press(int button) {
    XTestFakeButtonEvent(display(), static_cast<unsigned>(button), True, CurrentTime);
    XSync(display(), False);
}

void LoaderUnderTest::release(int button) {
    XTestFakeButtonEvent(display(), static_cast<unsigned>(button), False, CurrentTime);
    XSync(display(), False);
}

// Down and up in one go, as a quick tap: the release may come before the window has drawn again.
void LoaderUnderTest::key(const std::string& keys) {
    runProgram({"xdotool", "key", "--clearmodifiers", "--delay", "0", keys});
}

void LoaderUnderTest::type(const std::string& text) { runProgram({"xdotool", "type", "--delay", "20", text}); }

bool LoaderUnderTest::drop(const std::vector<std::string>& files, int x, int y) {
    // The target finishes the drop after its handler ran, which on a busy machine can take a while.
    std::vector<std::string> arguments = {ORVELLUM_XDND_DROP_TOOL,
                                          "--window",
                                          std::to_string(window_),
                                          "--timeout",
                                          "90",
                                          "--at",
                                          std::to_string(x) + "," + std::to_string(y)};
    arguments.insert(arguments.end(), files.begin(), files.end());
    return runProgram(arguments) == 0;
}

void LoaderUnderTest::closeWindow() {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display(), window_, False, NoEventMask, &event);
    XFlush(display());
}

bool LoaderUnderTest::focusWindowTitled(const std::string& title, Seconds timeout) {
    const Window found = findWindow(timeout, title);
    if (found == 0) {
        return false;
    }
    XRaiseWindow(display(), found);
    XSetInputFocus(display(), found, RevertToParent, CurrentTime);
    XSync(display(), False);
    return true;
}

void LoaderUnderTest::signal(int number) { ::kill(pid_, number); }

Screenshot LoaderUnderTest::grab() const { return grabScreen(originX_, originY_, 1024, 768); }

bool LoaderUnderTest::waitForPixel(int x, int y, const Rgb& colour, Seconds timeout) const {
    return eventually([&] { return grab().at(x, y).near(colour); }, timeout);
}

std::optional<ExitStatus> LoaderUnderTest::waitForExit(Seconds timeout) {
    std::optional<ExitStatus> result;
    eventually(
        [&] {
            int status = 0;
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done != pid_) {
                return false;
            }
            ExitStatus s;
            s.exited = WIFEXITED(status);
            s.code = s.exited ? WEXITSTATUS(status) : -1;
            s.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            result = s;
            pid_ = -1;
            return true;
        },
        timeout);
    return result;
}

std::string logoFolderOf(const std::string& user) {
    return "/Users/" + user + "/Library/Screen Savers/Brennex-Orvellum.saver/Contents/Resources/public/images/logos/";
}

void installScreensaverFor(const std::string& user) { fs::create_directories(logoFolderOf(user)); }

void removeUsersFolder(const std::string& user) { fs::remove_all("/Users/" + user); }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
}
