#include "loaderSession.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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

#include "ofImage.h"

extern char** environ;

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

std::vector<char*> argv(const std::vector<std::string>& arguments) {
    std::vector<char*> list;
    for (const std::string& a : arguments) {
        list.push_back(const_cast<char*>(a.c_str()));
    }
    list.push_back(nullptr);
    return list;
}

std::string windowProperty(Window w, const char* name) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string value;
    if (XGetWindowProperty(display(), w, XInternAtom(display(), name, False), 0, 1024, False, AnyPropertyType,
                           &type, &format, &count, &after, &data) == Success &&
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

bool Rgb::near(const Rgb& o, int tolerance) const {
    return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance;
}

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

Screenshot::Screenshot(int width, int height, std::vector<Rgb> pixels)
    : width_(width), height_(height), pixels_(std::move(pixels)) {}

Rgb Screenshot::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return Rgb{};
    }
    return pixels_[static_cast<size_t>(y) * width_ + x];
}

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

int runProgram(const std::vector<std::string>& arguments) {
    pid_t child;
    std::vector<char*> list = argv(arguments);
    if (posix_spawnp(&child, list[0], nullptr, nullptr, list.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> environmentFor(const std::string& user, const std::vector<std::string>& extra) {
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "USER=", 5) != 0) {
            environment.emplace_back(*e);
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
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args = argv(arguments);
    std::vector<char*> env = argv(environment);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(failed));
    }
    return pid;
}

LoaderSession::LoaderSession() : LoaderSession(Options{}) {}

LoaderSession::LoaderSession(const Options& options) { start(options); }

LoaderSession::~LoaderSession() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status;
        waitpid(pid_, &status, 0);
    }
}

void LoaderSession::start(const Options& options) {
    static std::atomic<int> sessions{0};
    folder_ = testFolder() + "/loader-" + std::to_string(getpid()) + "-" + std::to_string(sessions++);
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

unsigned long LoaderSession::findWindow(Seconds timeout, const std::string& title) const {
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
                    XGetWindowAttributes(display(), children[i], &attributes) &&
                    attributes.map_state == IsViewable && wanted(children[i], attributes)) {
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

Screenshot grabScreen(int left, int top, int width, int height) {
    std::vector<Rgb> pixels(static_cast<size_t>(width) * height);
    XImage* image = XGetImage(display(), DefaultRootWindow(display()), left, top, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image != nullptr) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                pixels[static_cast<size_t>(y) * width + x] =
                    Rgb{static_cast<int>((p & image->red_mask) >> 16), static_cast<int>((p & image->green_mask) >> 8),
                        static_cast<int>(p & image->blue_mask)};
            }
        }
        XDestroyImage(image);
    }
    return Screenshot(width, height, std::move(pixels));
}

std::string LoaderSession::out() const { return readFile(outPath_); }
std::string LoaderSession::err() const { return readFile(errPath_); }

bool LoaderSession::waitForErr(const std::string& text, int count, Seconds timeout) const {
    return eventually([&] { return countOf(err(), text) >= count; }, timeout);
}

bool LoaderSession::waitForOut(const std::string& text, int count, Seconds timeout) const {
    return eventually([&] { return countOf(out(), text) >= count; }, timeout);
}

void LoaderSession::moveTo(int x, int y) { movePointerOnScreen(originX_ + x, originY_ + y); }

void LoaderSession::press(int button) {
    XTestFakeButtonEvent(display(), static_cast<unsigned>(button), True, CurrentTime);
    XSync(display(), False);
}

void LoaderSession::release(int button) {
    XTestFakeButtonEvent(display(), static_cast<unsigned>(button), False, CurrentTime);
    XSync(display(), False);
}

void LoaderSession::key(const std::string& keys) { runProgram({"xdotool", "key", "--clearmodifiers", keys}); }

void LoaderSession::type(const std::string& text) { runProgram({"xdotool", "type", "--delay", "20", text}); }

bool LoaderSession::drop(const std::vector<std::string>& files, int x, int y) {
    // The target finishes the drop after its handler ran, which on a busy machine can take a while.
    std::vector<std::string> arguments = {ORVELLUM_XDND_DROP_TOOL, "--window", std::to_string(window_),
                                          "--timeout", "90", "--at", std::to_string(x) + "," + std::to_string(y)};
    arguments.insert(arguments.end(), files.begin(), files.end());
    return runProgram(arguments) == 0;
}

void LoaderSession::closeWindow() {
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

bool LoaderSession::focusWindowTitled(const std::string& title, Seconds timeout) {
    const Window found = findWindow(timeout, title);
    if (found == 0) {
        return false;
    }
    XRaiseWindow(display(), found);
    XSetInputFocus(display(), found, RevertToParent, CurrentTime);
    XSync(display(), False);
    return true;
}

void LoaderSession::signal(int number) { ::kill(pid_, number); }

Screenshot LoaderSession::grab() const { return grabScreen(originX_, originY_, 1024, 768); }

bool LoaderSession::waitForPixel(int x, int y, const Rgb& colour, Seconds timeout) const {
    return eventually([&] { return grab().at(x, y).near(colour); }, timeout);
}

std::optional<ExitStatus> LoaderSession::waitForExit(Seconds timeout) {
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

ofImage solidPicture(int width, int height, const Rgb& colour) {
    std::vector<unsigned char> data(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < data.size(); i += 3) {
        data[i] = static_cast<unsigned char>(colour.r);
        data[i + 1] = static_cast<unsigned char>(colour.g);
        data[i + 2] = static_cast<unsigned char>(colour.b);
    }
    ofImage picture;
    picture.setFromPixels(data.data(), width, height, 3);
    return picture;
}

void writeSolidPng(const std::string& path, int width, int height, const Rgb& colour) {
    solidPicture(width, height, colour).saveImage(path);
}

std::pair<int, int> pictureSize(const std::string& path) {
    ofImage picture;
    picture.loadImage(path);
    return {static_cast<int>(picture.getWidth()), static_cast<int>(picture.getHeight())};
}

Rgb pictureColourAt(const std::string& path, int x, int y) {
    ofImage picture;
    picture.loadImage(path);
    const ofPixels& pixels = picture.getPixels();
    if (!pixels.isAllocated() || x >= pixels.getWidth() || y >= pixels.getHeight()) {
        return Rgb{-1, -1, -1};
    }
    const unsigned char* p = pixels.at(x, y);
    return Rgb{p[0], p[1], p[2]};
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
}
