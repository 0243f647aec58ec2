#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "FileAccess.h"
#include "Plists.h"
#include "Screenshot.h"
#include "Spawn.h"
#include "RunLoopWaits.h"
#include "platform/screensaver/host/SaverHost.h"

using namespace platform;
using testsupport::Rgb;

namespace {

const Rgb pageGreen{0x20, 0xc0, 0x40};
const Rgb markRed{0xe0, 0x20, 0x20};

std::string tmpDir() {
    const char* tmp = std::getenv("ORVELLUM_TEST_TMP");
    return tmp ? tmp : "/tmp";
}

// saver-host run as a child with its stderr in a file.
struct HostProcess {
    explicit HostProcess(const std::vector<std::string>& args) {
        static int serial = 0;
        logPath = tmpDir() + "/host-" + std::to_string(++serial) + ".log";
        std::vector<std::string> all{ORVELLUM_DIST_DIR "/saver-host"};
        all.insert(all.end(), args.begin(), args.end());
        testsupport::SpawnOptions options;
        options.outPath = "/dev/null";
        options.errPath = logPath;
        pid = testsupport::spawn(all, options);
    }
    ~HostProcess() {
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    // The exit status once it ended within the time-out, else -1.
    int waitExit(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!exited && std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                exited = true;
                exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return exited ? exitCode : -1;
    }
    std::string log() const {
        std::ifstream in(logPath);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool waitForLog(const std::string& part, double seconds) {
        return RunLoop::runUntil([&] { return log().find(part) != std::string::npos; }, seconds);
    }

    pid_t pid = -1;
    bool exited = false;
    int exitCode = -1;
    std::string logPath;
};

void writeFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// An XML Info.plist, naming principal as its class unless that is empty.
void writePlist(const std::string& path, const std::string& principal) {
    writeFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" +
                        (principal.empty() ? "" : "<key>NSPrincipalClass</key><string>" + principal + "</string>") +
                        "</dict></plist>");
}

std::string contentsOf(const std::string& plist) { return plist.substr(0, plist.rfind('/')); }

// ROOT/NAME.saver with Contents/MacOS, its Info.plist made by make; nothing without make.
std::string makeBundle(const std::string& root, const std::string& name,
                       const std::function<void(const std::string& plist)>& make) {
    const std::string bundle = root + "/" + name + ".saver";
    if (!make) return bundle;
    mkdir(root.c_str(), 0755);
    for (const std::string& d : {bundle, bundle + "/Contents", bundle + "/Contents/MacOS"}) mkdir(d.c_str(), 0755);
    make(bundle + "/Contents/Info.plist");
    return bundle;
}

bool showsColourAt(int x, int y, const Rgb& colour) {
    const auto seen = testsupport::waitForRootPixel(
        x, y, [&](const Rgb& c) { return c.near(colour, 24); }, 60.0);
    return seen && seen->near(colour, 24);
}

struct XInput {
    XInput() : display(XOpenDisplay(nullptr)) {}
    ~XInput() {
        if (display) XCloseDisplay(display);
    }
    void moveTo(int x, int y) {
        XTestFakeMotionEvent(display, -1, x, y, 0);
        XSync(display, False);
    }
    void key() {
        const KeyCode code = XKeysymToKeycode(display, XStringToKeysym("space"));
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        XSync(display, False);
    }
    void click() {
        XTestFakeButtonEvent(display, 1, True, 0);
        XTestFakeButtonEvent(display, 1, False, 0);
        XSync(display, False);
    }
    Display* display;
};

}  // namespace

TEST(SaverHostArguments, ParsesModesAndRefusesBadInput) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        host::Options::Mode mode;
        int width, height;
        std::string error;
    } cases[] = {
        {{"B.saver"}, true, host::Options::Mode::FullScreen, 0, 0, ""},
        {{"--preview", "B.saver"}, true, host::Options::Mode::Preview, 296, 184, ""},
        {{"--size", "800x600", "B.saver"}, true, host::Options::Mode::Window, 800, 600, ""},
        {{"B.saver", "--size", "1x2"}, true, host::Options::Mode::Window, 1, 2, ""},
        {{}, false, {}, 0, 0, "no bundle given"},
        {{"--size"}, false, {}, 0, 0, "--size needs WIDTHxHEIGHT"},
        {{"--size", "800", "B.saver"}, false, {}, 0, 0, "bad size \"800\", expected WIDTHxHEIGHT such as 800x600"},
        {{"--size", "0x600", "B.saver"}, false, {}, 0, 0, "bad size \"0x600\", expected WIDTHxHEIGHT such as 800x600"},
        {{"--size", "8x6x", "B.saver"}, false, {}, 0, 0, "bad size \"8x6x\", expected WIDTHxHEIGHT such as 800x600"},
        {{"--preview", "--size", "8x6", "B.saver"}, false, {}, 0, 0, "--preview and --size exclude each other"},
        {{"--fast", "B.saver"}, false, {}, 0, 0, "unknown option --fast"},
        {{"A.saver", "B.saver"}, false, {}, 0, 0, "only one bundle can be shown"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> all{"saver-host"};
        all.insert(all.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        host::Options options;
        std::string error;
        const bool ok = host::parseArguments(static_cast<int>(argv.size()), argv.data(), options, error);
        const std::string label = all.size() > 1 ? all[1] : "(none)";
        EXPECT_EQ(ok, c.ok) << label;
        if (ok) {
            EXPECT_EQ(options.mode, c.mode) << label;
            EXPECT_EQ(options.width, c.width) << label;
            EXPECT_EQ(options.height, c.height) << label;
            EXPECT_FALSE(options.bundlePath.empty());
        } else {
            EXPECT_EQ(error, c.error) << label;
        }
    }
}

TEST(SaverHostBundle, LoadingFailuresSayWhatIsWrong) {
    using testsupport::nestedBinaryPlist;
    const std::string root = tmpDir() + "/bad bundles";
    // Errors name the bundle as "@".
    struct Case {
        std::string name;
        std::function<void(const std::string& plist)> make;
        std::string error;
        bool errorStartsSo = false;
    } cases[] = {
        {"missing", nullptr, "no bundle at @"},
        {"NoClass", [](auto& plist) { writePlist(plist, ""); }, "@/Contents/Info.plist names no NSPrincipalClass"},
        {"NoBinary", [](auto& plist) { writePlist(plist, "TelvaView"); },
         "cannot load @/Contents/MacOS/NoBinary: ", true},
        // The probe's binary under a plist that names a class it does not register.
        {"WrongClass",
         [](auto& plist) {
             writePlist(plist, "TelvaView");
             symlink(PLATFORM_PROBE_EXECUTABLE, (contentsOf(plist) + "/MacOS/WrongClass").c_str());
         },
         "@/Contents/MacOS/WrongClass registers no class TelvaView"},
        {"Folder", [](auto& plist) { mkdir(plist.c_str(), 0755); },
         "cannot read @/Contents/Info.plist: Is a directory"},
        {"Unreadable",
         [](auto& plist) {
             writePlist(plist, "TelvaView");
             chmod(plist.c_str(), 0);
         },
         "cannot read @/Contents/Info.plist: Permission denied"},
        {"Fifo", [](auto& plist) { mkfifo(plist.c_str(), 0644); },
         "cannot read @/Contents/Info.plist: not a regular file"},
        // The 200,000 levels that crashed libplist; refused on its size before its depth counts.
        {"Large", [](auto& plist) { writeFile(plist, testsupport::nestedXmlPlist(200000)); },
         "@/Contents/Info.plist is larger than 1 MiB"},
        {"Deep", [](auto& plist) { writeFile(plist, nestedBinaryPlist(100000)); },
         "@/Contents/Info.plist is nested deeper than 256 levels"},
        {"Shared", [](auto& plist) { writeFile(plist, nestedBinaryPlist(22, 2)); },
         "@/Contents/Info.plist holds more than 1000000 values"},
    };
    // Root reads the unreadable plist too, unless it does without its file-access override.
    WithoutFileAccessOverride asAUser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bundle = makeBundle(root, c.name, c.make);
        std::string expected = c.error;
        expected.replace(expected.find('@'), 1, bundle);
        std::string className, error;
        EXPECT_FALSE(host::loadBundle(bundle, className, error));
        if (c.errorStartsSo)
            EXPECT_EQ(error.rfind(expected, 0), 0u) << error;
        else
            EXPECT_EQ(error, expected);
    }

    std::string className, error;
    EXPECT_TRUE(host::loadBundle(PLATFORM_PROBE_BUNDLE, className, error)) << error;
    EXPECT_EQ(className, "ProbeView");
}

TEST(SaverHostProgram, ShowsThePageInASizedWindowAndEndsOnSignals) {
    for (int signal : {SIGTERM, SIGINT}) {
        HostProcess host({"--size", "800x600", PLATFORM_PROBE_BUNDLE});
        ASSERT_GT(host.pid, 0);
        EXPECT_TRUE(showsColourAt(60, 60, markRed)) << host.log();
        EXPECT_TRUE(showsColourAt(700, 500, pageGreen));
        EXPECT_TRUE(host.waitForLog("ProbeView: finished main file://", 60.0)) << host.log();
        EXPECT_NE(host.log().find("/Screen%20Savers/PlatformProbe.saver/Contents/Resources/index.html?probe=1\n"),
                  std::string::npos)
            << host.log();
        // Nothing beyond the window's 800x600.
        const auto outside = testsupport::rootPixel(900, 700);
        ASSERT_TRUE(outside);
        EXPECT_FALSE(outside->near(pageGreen, 24));
        EXPECT_EQ(host.waitExit(0.5), -1) << "ended on its own";
        kill(host.pid, signal);
        EXPECT_EQ(host.waitExit(60.0), 0) << "signal " << signal;
    }
}

TEST(SaverHostProgram, PreviewIsA296By184WindowWithThePreviewQuery) {
    HostProcess host({"--preview", PLATFORM_PROBE_BUNDLE});
    ASSERT_GT(host.pid, 0);
    EXPECT_TRUE(host.waitForLog("index.html?probe=1&is_preview=1", 60.0)) << host.log();
    EXPECT_TRUE(showsColourAt(290, 178, pageGreen));
    const auto outside = testsupport::rootPixel(300, 190);
    ASSERT_TRUE(outside);
    EXPECT_FALSE(outside->near(pageGreen, 24));
    kill(host.pid, SIGTERM);
    EXPECT_EQ(host.waitExit(60.0), 0);
}

TEST(SaverHostProgram, FullScreenEndsOnUserActivity) {
    XInput input;
    ASSERT_NE(input.display, nullptr);
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"key", [&] { input.key(); }},
        {"click", [&] { input.click(); }},
        {"motion", [&] { input.moveTo(760, 640); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        input.moveTo(640, 512);
        HostProcess host({PLATFORM_PROBE_BUNDLE});
        ASSERT_GT(host.pid, 0);
        // Full screen: the page reaches the screen's far corner.
        ASSERT_TRUE(showsColourAt(1270, 1015, pageGreen)) << host.log();
        // Small jitter does not end it.
        input.moveTo(641, 513);
        input.moveTo(643, 514);
        EXPECT_EQ(host.waitExit(0.7), -1) << host.log();
        c.act();
        EXPECT_EQ(host.waitExit(60.0), 0) << host.log();
    }
}

// Bad arguments end the host with status 2, a bundle it cannot show with status 1; each with
// one error line and no crash.
TEST(SaverHostProgram, BadInputGivesAnErrorLine) {
    const std::string root = tmpDir() + "/bad bundles";
    const std::string folder = makeBundle(root, "Folder", [](auto& plist) { mkdir(plist.c_str(), 0755); });
    const std::string deep =
        makeBundle(root, "Deep", [](auto& plist) { writeFile(plist, testsupport::nestedBinaryPlist(100000)); });
    const struct {
        std::vector<std::string> args;
        int status;
        std::string log;
    } cases[] = {
        {{}, 2, "saver-host: no bundle given\nusage: saver-host [--preview] [--size WIDTHxHEIGHT] BUNDLE.saver\n"},
        {{"--size", "10x10", "/nonexistent/X.saver"}, 1, "saver-host: no bundle at /nonexistent/X.saver\n"},
        {{"--size", "10x10", folder},
         1,
         "saver-host: cannot read " + folder + "/Contents/Info.plist: Is a directory\n"},
        {{"--size", "10x10", deep},
         1,
         "saver-host: " + deep + "/Contents/Info.plist is nested deeper than 256 levels\n"},
    };
    for (const auto& c : cases) {
        HostProcess host(c.args);
        EXPECT_EQ(host.waitExit(60.0), c.status) << host.log();
        EXPECT_EQ(host.log(), c.log);
    }
}
