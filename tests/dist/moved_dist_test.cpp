// The dist tree on its own: a copy of it runs with the checkout and the build tree out of sight,
// as after they moved or were removed. Both are covered by an empty tmpfs in a mount namespace
// of the test's own, so only the copy can supply libraries; the network namespace has no link,
// so the screen saver shows the local page of the bundle it was given.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "Spawn.h"
#include "loaderUnderTest.h"
#include "SystemLogLines.h"
#include "ownNamespaces.h"
#include "usersSandbox.h"

namespace fs = std::filesystem;

namespace {

const std::string kUser = "orvellum-moved";
const std::string kSaver = "Brennex-Orvellum.saver";
const std::string kLoaderApp = "Brennex Orvellum logo loader.app";

// A program of the copy run as the user, its output in a file; ended by its pid at the latest
// when the case ends.
class Program {
public:
    Program(const std::vector<std::string>& argv, std::string output) : output_(std::move(output)) {
        testsupport::SpawnOptions options;
        options.environment = environmentFor(kUser);
        options.outPath = options.errPath = output_;
        pid_ = testsupport::spawn(argv, options);
        ended_ = pid_ <= 0;
    }
    ~Program() { end(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    std::string output() const { return readFile(output_); }
    std::vector<std::string> logMessages() const { return testsupport::systemLogMessages(output()); }
    bool running() {
        int status = 0;
        if (!ended_ && waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = true;
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return !ended_;
    }
    // SIGTERM; the exit code, or 128 + the signal that ended it.
    int end() {
        if (running()) {
            ::kill(pid_, SIGTERM);
            code_ = testsupport::waitForExit(pid_, std::chrono::seconds(30));
            ended_ = true;
        }
        return code_;
    }

private:
    std::string output_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int code_ = -1;
};

// Copies the dist tree into the test's temporary folder, then hides the build tree: once per
// process, as the namespaces stay. Gives the copy's path, or why it could not (with skip set
// when the namespaces are not to be had without root).
struct MovedCopy {
    std::string dist, folder, failure;
    bool skip = false;
};

MovedCopy moveDist() {
    MovedCopy moved;
    const char* tmp = std::getenv("ORVELLUM_TEST_TMP");
    if (tmp == nullptr || *tmp == '\0') {
        moved.failure = "needs ORVELLUM_TEST_TMP (run it through tests/run-isolated)";
        return moved;
    }
    moved.folder = tmp;
    for (const fs::path hidden : {ORVELLUM_BINARY_DIR, ORVELLUM_SOURCE_DIR}) {
        const auto within = fs::path(moved.folder).lexically_normal().lexically_relative(hidden.lexically_normal());
        if (!within.empty() && *within.begin() != "..") {
            moved.failure = moved.folder + " lies inside " + hidden.string() + ", which is to be hidden";
            return moved;
        }
    }
    moved.dist = moved.folder + "/moved/dist";
    fs::create_directories(moved.folder + "/moved");
    fs::copy(ORVELLUM_DIST_DIR, moved.dist, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    // Nothing started from here may reach the hidden folders through its working directory.
    if (chdir(moved.folder.c_str()) != 0) {
        moved.failure = "cannot change to " + moved.folder;
        return moved;
    }
    if (const std::string why = enterOwnNamespaces(true); !why.empty()) {
        moved.failure = why;
        moved.skip = geteuid() != 0;
        return moved;
    }
    // The build tree first: it may lie inside the checkout.
    for (const std::string hidden : {ORVELLUM_BINARY_DIR, ORVELLUM_SOURCE_DIR}) {
        if (fs::exists(hidden) && !(moved.failure = hideFolder(hidden)).empty()) {
            return moved;
        }
    }
    if (fs::exists(ORVELLUM_DIST_DIR) || fs::exists(ORVELLUM_SOURCE_DIR "/CMakeLists.txt")) {
        moved.failure = "the build tree or the checkout still shows";
    }
    return moved;
}

class MovedDist : public ::testing::Test {
protected:
    void SetUp() override {
        static const MovedCopy moved = moveDist();
        if (moved.skip) {
            GTEST_SKIP() << "skipped: " << moved.failure;
        }
        ASSERT_EQ(moved.failure, "");
        folder_ = moved.folder;
        dist_ = moved.dist;
    }

    // Installs the copied bundle in a private /Users, as `make run` does; gives its path.
    std::string installForUser() {
        const std::string why = enterUsersSandbox();
        if (!why.empty()) {
            ADD_FAILURE() << why;
            return std::string();
        }
        const std::string installed = "/Users/" + kUser + "/Library/Screen Savers/" + kSaver;
        fs::remove_all(installed);
        fs::create_directories(fs::path(installed).parent_path());
        fs::copy(dist_ + "/" + kSaver, installed, fs::copy_options::recursive);
        return installed;
    }

    // saver-host from the copy on the bundle: it starts, loads the bundle's local page and
    // stays up until it is told to end.
    void expectHostShows(
        const std::string& bundle, const std::function<void()>& meanwhile = [] {}) {
        Program host({dist_ + "/saver-host", "--size", "640x480", bundle}, folder_ + "/host.log");
        // The blank of "Screen Savers" is the only character of these paths that a URL escapes.
        std::string page = "file://" + bundle + "/Contents/Resources/public/screensaver.html?screensaver=1";
        for (size_t at = page.find(' '); at != std::string::npos; at = page.find(' ', at)) {
            page.replace(at, 1, "%20");
        }
        const auto loaded = [&] {
            const auto messages = host.logMessages();
            return std::find(messages.begin(), messages.end(), page) != messages.end();
        };
        ASSERT_TRUE(eventually([&] { return loaded() || !host.running(); })) << host.output();
        ASSERT_TRUE(loaded()) << "no " << page << " in\n" << host.output();
        EXPECT_NE(windowOfProcess(host.pid(), 640, 480), 0ul) << host.output();
        meanwhile();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ASSERT_TRUE(host.running()) << host.output();
        EXPECT_EQ(host.end(), 0) << host.output();
        // The web view's guard of local loads came along with its library.
        EXPECT_EQ(host.output().find("webkit-extensions/local-file-guard.so is missing"), std::string::npos)
            << host.output();
    }

    std::string folder_;
    std::string dist_;
};

TEST_F(MovedDist, HostShowsTheCopiedBundle) { expectHostShows(dist_ + "/" + kSaver); }

// As `make run` leaves it: the bundle installed for the user, shown by saver-host, with the logo
// loader beside it.
TEST_F(MovedDist, HostShowsACopyInstalledForTheUserAndTheLoaderStarts) {
    const std::string installed = installForUser();
    ASSERT_FALSE(installed.empty());
    expectHostShows(installed, [&] {
        const std::string app = dist_ + "/" + kLoaderApp + "/Contents";
        Program loader({app + "/MacOS/Brennex Orvellum logo loader"}, folder_ + "/loader.log");
        const unsigned long window = windowOfProcess(loader.pid(), 1024, 768);
        ASSERT_NE(window, 0ul) << loader.output();
        // (500, 600) lies below the screen saver's 640x480 window, which opened at the same corner.
        const auto [left, top] = windowOrigin(window);
        const Rgb background = pictureColourAt(app + "/Resources/orvellum-bg.png", 500, 600);
        const auto shown = [&] { return grabScreen(left + 500, top + 600, 1, 1).at(0, 0); };
        EXPECT_TRUE(eventually([&] { return shown().near(background); }))
            << shown() << " instead of " << background << "\n"
            << loader.output();
        EXPECT_TRUE(loader.running()) << loader.output();
    });
}

}  // namespace
