// The kit driving a real application process under Xvfb: event order, real
// drops, the file dialog, the cursor shape and every way the loop ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <thread>

#include "ChildProcess.h"
#include "Pictures.h"
#include "Spawn.h"
#include "TempFolder.h"

// Last: Xlib's macros (None, Bool, Status) clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

using testsupport::ChildProcess;
using testsupport::runProgram;

namespace {

const std::string kApp = ORVELLUM_BINARY_DIR "/tests/kit/kit-sample-app";
const std::string kDrop = ORVELLUM_BINARY_DIR "/tests/tools/xdnd-drop";
const std::string kCrashOnSignal = ORVELLUM_BINARY_DIR "/tests/tools/libcrash-on-signal.so";

// The sample app, started and ready: its window is drawn and known.
class RunningApp {
public:
    explicit RunningApp(std::vector<std::string> extraEnv = {}) : child({kApp}, std::move(extraEnv)) {
        const std::string line = child.waitForLineStartingWith("window ");
        window = line.empty() ? "" : line.substr(7);
    }
    ChildProcess child;
    std::string window;

    std::string xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "/usr/bin/xdotool");
        std::string out;
        EXPECT_EQ(runProgram(args, &out), 0) << out;
        return out;
    }
    // Keys go to the focused window: wait until the named window has the focus.
    void waitForFocusOn(const std::string& title) {
        std::string wanted = xdotool({"search", "--sync", "--onlyvisible", "--name", title});
        wanted = wanted.substr(0, wanted.find('\n'));
        std::string focused;
        for (int i = 0; i < 400; ++i) {
            focused = xdotool({"getwindowfocus"});
            focused = focused.substr(0, focused.find('\n'));
            if (focused == wanted) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << title << " (" << wanted << ") never got the focus; " << focused << " has it";
    }
    void moveTo(int x, int y) { xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y)}); }
    std::string expect(const std::string& line) {
        return child.waitForLine([&](const std::string& l) { return l == line; });
    }
};

int count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// After the loop ended: it returned, then at exit the app's exit() and destructor ran, once each.
void expectOrderlyEnd(ChildProcess& child) {
    const int status = child.wait();
    std::string output;
    for (const auto& line : child.lines()) output += line + "\n";
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << output << child.errors();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const auto& lines = child.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"returned", "exit", "destroyed"}));
    EXPECT_EQ(count(lines, "destroyed"), 1);
}

std::string cursorName() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return "(no display)";
    XFixesCursorImage* image = XFixesGetCursorImage(d);
    std::string name = image && image->name ? image->name : "";
    if (image) XFree(image);
    XCloseDisplay(d);
    return name;
}

std::string waitForCursor(const std::string& wanted) {
    std::string name;
    for (int i = 0; i < 200 && (name = cursorName()) != wanted; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return name;
}

void closeWindowLikeAWindowManager(const std::string& windowId) {
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const Window w = std::stoul(windowId, nullptr, 0);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &event);
    XCloseDisplay(d);
}

std::string pictureFile(const TempFolder& tmp, const std::string& name) {
    testsupport::writeSolidPng(tmp / name, 4, 4, {200, 200, 200});
    return tmp / name;
}

}  // namespace

TEST(App, PointerEventsComeInOrderWithPositionsOfTheLastMotion) {
    RunningApp app;
    ASSERT_FALSE(app.window.empty()) << app.child.errors();
    app.moveTo(50, 60);
    app.expect("moved 50 60");
    app.xdotool({"mousedown", "3"});
    EXPECT_EQ(app.expect("pressed 50 60 2"), "pressed 50 60 2");  // at the last motion, kit button numbers
    app.moveTo(70, 80);
    EXPECT_EQ(app.expect("dragged 70 80 2"), "dragged 70 80 2");  // motion with a button held is a drag
    app.xdotool({"mouseup", "3"});
    EXPECT_EQ(app.expect("released 70 80 2"), "released 70 80 2");
    app.moveTo(71, 81);
    EXPECT_EQ(app.expect("moved 71 81"), "moved 71 81");
    app.xdotool({"key", "Escape"});
    expectOrderlyEnd(app.child);
    EXPECT_EQ(count(app.child.lines(), "dragged 71 81 2"), 0);
}

TEST(App, DropsArePrecededByAMotionToTheDropPoint) {
    TempFolder tmp;
    const std::string one = pictureFile(tmp, "a picture%.png");
    const std::string two = pictureFile(tmp, "b.png");
    RunningApp app;
    ASSERT_FALSE(app.window.empty()) << app.child.errors();
    app.moveTo(10, 10);
    app.expect("moved 10 10");

    // The pointer stays where it is: only the drop's own position message names the point.
    std::string out;
    ASSERT_EQ(runProgram({kDrop, "--window", app.window, "--keep-pointer", "--at", "200,150", one}, &out), 0) << out;
    const std::string drop = app.child.waitForLineStartingWith("drop ");
    EXPECT_EQ(drop, "drop 200 150 1 " + one);
    const auto& lines = app.child.lines();
    auto at = std::find(lines.begin(), lines.end(), drop);
    ASSERT_NE(at, lines.begin());
    EXPECT_EQ(*(at - 1), "moved 200 150");

    ASSERT_EQ(runProgram({kDrop, "--window", app.window, "--at", "300,250", one, two}, &out), 0) << out;
    EXPECT_EQ(app.child.waitForLineStartingWith("drop "), "drop 300 250 2 " + one + " " + two);

    app.xdotool({"key", "Escape"});
    expectOrderlyEnd(app.child);
}

TEST(App, DialogPicksAFileOrCancelsAndGivesTheWindowBack) {
    TempFolder tmp;
    const std::string picture = pictureFile(tmp, "picked.png");
    const std::string link = tmp / "link.png";
    ASSERT_EQ(symlink(picture.c_str(), link.c_str()), 0);
    RunningApp app;
    ASSERT_FALSE(app.window.empty()) << app.child.errors();

    auto openDialog = [&] {
        app.moveTo(650, 40);
        app.xdotool({"click", "1"});
        app.child.waitForLineStartingWith("pressed 650 40");
        app.waitForFocusOn("Select an image");
    };

    openDialog();
    // The location entry needs a moment to appear after ctrl+L, and its completion after typing.
    app.xdotool({"key", "ctrl+l", "sleep", "1", "type", "--delay", "20", link});
    app.xdotool({"sleep", "1", "key", "Return"});
    // Links are resolved to the file they stand for.
    EXPECT_EQ(app.child.waitForLineStartingWith("dialog "), "dialog ok " + picture + "|picked.png");
    EXPECT_EQ(app.child.waitForLineStartingWith("context after dialog"), "context after dialog current");

    openDialog();
    app.xdotool({"key", "Escape"});
    EXPECT_EQ(app.child.waitForLineStartingWith("dialog "), "dialog cancel |");

    // The kit's window has the focus again: Escape reaches it.
    app.xdotool({"key", "Escape"});
    EXPECT_EQ(app.expect("key 27"), "key 27");
    expectOrderlyEnd(app.child);
}

TEST(App, CursorShapeIsWhatTheServerShows) {
    RunningApp app;
    ASSERT_FALSE(app.window.empty()) << app.child.errors();
    app.moveTo(650, 40);  // over the browse square: pointing hand
    EXPECT_EQ(waitForCursor("hand2"), "hand2");
    app.moveTo(100, 300);
    EXPECT_EQ(waitForCursor("left_ptr"), "left_ptr");
    app.moveTo(660, 45);
    EXPECT_EQ(waitForCursor("hand2"), "hand2");
    app.xdotool({"key", "Escape"});
    expectOrderlyEnd(app.child);
}

TEST(App, ClosingTheWindowEndsTheLoop) {
    RunningApp app;
    ASSERT_FALSE(app.window.empty()) << app.child.errors();
    // By then the loop had set the window up and moved into the executable's folder.
    EXPECT_EQ(app.child.lines().at(0), "setup 800x600 in " ORVELLUM_BINARY_DIR "/tests/kit");
    closeWindowLikeAWindowManager(app.window);
    expectOrderlyEnd(app.child);
}

class AppSignal : public testing::TestWithParam<int> {};

TEST_P(AppSignal, EndsTheLoopAndMainReturns) {
    RunningApp app;
    ASSERT_FALSE(app.window.empty()) << app.child.errors();
    ASSERT_EQ(kill(app.child.pid(), GetParam()), 0);
    expectOrderlyEnd(app.child);
}

INSTANTIATE_TEST_SUITE_P(Termination, AppSignal, testing::Values(SIGTERM, SIGQUIT, SIGINT, SIGHUP, SIGABRT),
                         [](const testing::TestParamInfo<int>& info) { return std::string(sigabbrev_np(info.param)); });

// A SIGABRT that the program raised itself is a crash, not a request to close: with no handler
// before the kit's, the default action ends the process, and no orderly end runs.
TEST(App, AnAbortFromInsideIsACrash) {
    for (const char* how : {"abort", "raise"}) {
        SCOPED_TRACE(how);
        RunningApp app({"LD_PRELOAD=" + kCrashOnSignal, std::string("ORVELLUM_TEST_CRASH=") + how});
        ASSERT_FALSE(app.window.empty()) << app.child.errors();
        ASSERT_EQ(kill(app.child.pid(), SIGUSR1), 0);
        const int status = app.child.wait();
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << "\n" << app.child.errors();
        EXPECT_EQ(WTERMSIG(status), SIGABRT);
        EXPECT_EQ(count(app.child.lines(), "returned"), 0);
        EXPECT_EQ(count(app.child.lines(), "destroyed"), 0);
    }
}
