// The loader and SIGABRT: sent from outside it closes the window like SIGTERM; raised by the
// loader itself (abort(), an uncaught exception) it is a crash that leaves a report.
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "loaderFixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kBackground =
    ORVELLUM_DIST_DIR "/Brennex Orvellum logo loader.app/Contents/Resources/orvellum-bg.png";
const std::string kCrashOnSignal = ORVELLUM_BINARY_DIR "/tests/tools/libcrash-on-signal.so";

class Abort : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        if (IsSkipped()) return;
        const char* state = std::getenv("XDG_STATE_HOME");
        ASSERT_NE(state, nullptr);
        reports_ = std::string(state) + "/brennex-orvellum-logo-loader";
        fs::remove_all(reports_);
    }

    // Sends the signal once the loop runs (and the kit's signal handlers are in place); how the
    // loader then ended (never exited, by no signal, when it did not end in time).
    static ExitStatus endAfter(LoaderUnderTest& loader, int signal) {
        EXPECT_TRUE(loader.waitForPixel(500, 600, pictureColourAt(kBackground, 500, 600))) << loader.err();
        loader.signal(signal);
        return loader.waitForExit().value_or(ExitStatus{});
    }

    std::vector<std::string> reports() const {
        std::vector<std::string> texts;
        if (!fs::is_directory(reports_)) return texts;
        for (const auto& entry : fs::directory_iterator(reports_)) texts.push_back(readFile(entry.path()));
        return texts;
    }

    std::string reports_;
};

TEST_F(Abort, FromOutsideClosesTheWindowAndLeavesNoReport) {
    for (const auto program : {LoaderUnderTest::Program::Probe, LoaderUnderTest::Program::Loader}) {
        const bool probe = program == LoaderUnderTest::Program::Probe;
        SCOPED_TRACE(probe ? "probe" : "loader");
        LoaderUnderTest::Options options;
        options.program = program;
        LoaderUnderTest loader(options);
        const ExitStatus status = endAfter(loader, SIGABRT);
        EXPECT_TRUE(status.exited) << "signal " << status.signal;
        EXPECT_EQ(status.code, 0);
        if (probe) {
            EXPECT_NE(loader.err().find("probe: destroyed"), std::string::npos) << loader.err();
            EXPECT_EQ(loader.err().find("probe: destroyed"), loader.err().rfind("probe: destroyed"));
        }
        EXPECT_EQ(reports(), std::vector<std::string>{});
    }
}

TEST_F(Abort, FromInsideLeavesAReportAndEndsAsACrash) {
    struct Case {
        const char* how;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"abort", {"signal: 6 SIGABRT\n"}},
        {"throw",
         {"signal: 6 SIGABRT\n", "uncaught exception: std::runtime_error\nwhat(): the logo went missing on purpose\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        fs::remove_all(reports_);
        LoaderUnderTest::Options options;
        options.program = LoaderUnderTest::Program::Loader;
        options.extraEnvironment = {"LD_PRELOAD=" + kCrashOnSignal, std::string("ORVELLUM_TEST_CRASH=") + c.how};
        LoaderUnderTest loader(options);
        const ExitStatus status = endAfter(loader, SIGUSR1);
        EXPECT_FALSE(status.exited) << "exit code " << status.code;
        EXPECT_EQ(status.signal, SIGABRT);

        const std::vector<std::string> texts = reports();
        ASSERT_EQ(texts.size(), 1u) << loader.err();
        std::vector<std::string> lines = {"application: Brennex - LogoLoader\nversion: 1.0\n", "backtrace:\n  0x",
                                          "memory map:\n"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        for (const std::string& line : lines) EXPECT_NE(texts[0].find(line), std::string::npos) << line << texts[0];
        if (std::string(c.how) == "abort") {
            EXPECT_EQ(texts[0].find("uncaught exception"), std::string::npos) << texts[0];
        } else {
            // The runtime's own word on stderr stays.
            EXPECT_NE(loader.err().find("terminate called after throwing an instance of 'std::runtime_error'"),
                      std::string::npos)
                << loader.err();
        }
    }
}

}  // namespace
