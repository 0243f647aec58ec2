// One logo end to end: the loader and saver-host run together on the installed screen saver.
// A picture dropped on the loader is installed while the screen saver runs and shows on its page
// when the page loads again; a removed logo is gone from the page at its next load. A running
// page keeps pointing at the same URL and need not read the new file: WebKit keeps what it
// loaded for that URL (here, that there was no file), so only a fresh load of the page is probed.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "loaderUnderTest.h"
#include "usersSandbox.h"

namespace fs = std::filesystem;

namespace {

const std::string kUser = "orvellum-e2e";
const std::string kDist = ORVELLUM_DIST_DIR;
const std::string kInstalled = "/Users/" + kUser + "/Library/Screen Savers/Brennex-Orvellum.saver";

// The page's small logo element: 162x55 at 48,20.5 of the top bar; its middle.
constexpr int kLogoX = 48 + 81, kLogoY = 48;

class SaverHost {
public:
    explicit SaverHost(const std::string& folder) : log_(folder + "/host.log") {
        pid_ =
            spawnProgram({kDist + "/saver-host", "--size", "800x600", kInstalled}, environmentFor(kUser), log_, log_);
        window_ = windowOfProcess(pid_, 800, 600);
        if (window_ != 0) {
            origin_ = windowOrigin(window_);
        }
    }
    ~SaverHost() { stop(); }
    SaverHost(const SaverHost&) = delete;
    SaverHost& operator=(const SaverHost&) = delete;

    bool shown() const { return window_ != 0; }
    Rgb logoPixel() const { return grabScreen(origin_.first + kLogoX, origin_.second + kLogoY, 1, 1).at(0, 0); }
    std::string log() const { return readFile(log_); }
    // How many times the page had the logo applied so far (each ends with this line).
    int applications() const {
        const std::string text = log();
        int count = 0;
        for (auto at = text.find(" response : "); at != std::string::npos; at = text.find(" response : ", at + 1)) {
            ++count;
        }
        return count;
    }
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

private:
    std::string log_;
    pid_t pid_ = -1;
    unsigned long window_ = 0;
    std::pair<int, int> origin_{0, 0};
};

class LogoRoad : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kDist + "/saver-host") || !fs::exists(kDist + "/Brennex-Orvellum.saver/Contents/Info.plist")) {
            GTEST_SKIP() << "skipped: saver-host or the Brennex-Orvellum.saver bundle is not in " << kDist;
        }
        if (const std::string why = enterUsersSandbox(); !why.empty()) {
            GTEST_SKIP() << "skipped: " << why;
        }
        // No network here: the screen saver shows its local page, whatever the machine can reach.
        static const bool isolated = unshare(CLONE_NEWNET) == 0;
        if (!isolated) {
            GTEST_SKIP() << "skipped: cannot make a network namespace";
        }
        fs::remove_all("/Users/" + kUser);
        fs::create_directories(fs::path(kInstalled).parent_path());
        fs::copy(kDist + "/Brennex-Orvellum.saver", kInstalled, fs::copy_options::recursive);
        folder_ = std::string(std::getenv("ORVELLUM_TEST_TMP")) + "/e2e";
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all("/Users/" + kUser); }

    std::string folder_;
};

TEST_F(LogoRoad, ADroppedPictureShowsAtThePagesNextLoadAndARemovedOneGoes) {
    LoaderUnderTest::Options options;
    options.program = LoaderUnderTest::Program::Loader;
    options.user = kUser;
    LoaderUnderTest loader(options);
    // The loop runs once the background shows.
    ASSERT_TRUE(loader.waitForPixel(
        500, 600,
        pictureColourAt(kDist + "/Brennex Orvellum logo loader.app/Contents/Resources/orvellum-bg.png", 500, 600)));

    auto host = std::make_unique<SaverHost>(folder_);
    ASSERT_TRUE(host->shown()) << host->log();
    // The page is up: its logo element shows the page's own colours, no red.
    Rgb page;
    ASSERT_TRUE(eventually([&] {
        page = host->logoPixel();
        return page.r + page.g + page.b > 0;
    })) << host->log();
    const Rgb red{255, 0, 0};
    ASSERT_FALSE(page.near(red, 60)) << page;

    // Dropped while the screen saver runs and applies the logo every second.
    const std::string logo = folder_ + "/logo.png";
    const std::string installed = kInstalled + "/Contents/Resources/public/images/logos/0.png";
    writeSolidPng(logo, 324, 110, red);
    ASSERT_TRUE(loader.drop({logo}, 900, 60));
    ASSERT_TRUE(eventually([&] { return fs::exists(installed); })) << loader.err();
    ASSERT_EQ(pictureSize(installed), std::make_pair(162, 55));
    EXPECT_EQ(loader.out(), logo + "\ncp \"" + loader.scratchFile() + "\" \"" + kInstalled +
                                "/Contents/Resources/public/images/logos/\"\n");
    EXPECT_TRUE(pictureColourAt(installed, 81, 27).near(red, 0));

    // The next load of the page shows it.
    host.reset();
    host = std::make_unique<SaverHost>(folder_);
    ASSERT_TRUE(host->shown()) << host->log();
    ASSERT_TRUE(eventually([&] { return host->logoPixel().near(red, 12); })) << host->logoPixel() << "\n"
                                                                             << host->log();

    // Removed with the loader's remove button: the running page keeps pointing at the missing
    // file; a fresh load of the page no longer shows it.
    loader.moveTo(820, 50);
    loader.click(1);
    ASSERT_TRUE(eventually([&] { return !fs::exists(installed); }));
    host.reset();
    host = std::make_unique<SaverHost>(folder_);
    ASSERT_TRUE(host->shown()) << host->log();
    // Its own colours come and go as it fades in; once it has applied the logo a few times, no red.
    ASSERT_TRUE(eventually([&] { return host->applications() >= 3; })) << host->log();
    EXPECT_FALSE(host->logoPixel().near(red, 60)) << host->logoPixel();
}

}  // namespace
