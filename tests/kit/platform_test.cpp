// The loader's platform layers: the executable's path and the crash reporter.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <exception>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "CrashReporter.h"
#include "ExecutablePath.h"
#include "TempFolder.h"
#include "UserNamespace.h"

namespace fs = std::filesystem;

TEST(ExecutablePath, IsTheRunningProgramOrAVisibleFailure) {
    auto path = platform::mainExecutablePath();
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(fs::path(*path), fs::canonical("/proc/self/exe"));
    EXPECT_EQ(platform::mainExecutableFolder(), fs::path(*path).parent_path().string());
}

// Without /proc (an empty one in a mount namespace of a child's own) the path cannot be told.
TEST(ExecutablePath, IsNothingWithoutProc) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!testsupport::becomeRoot().empty() || unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("none", "/proc", "tmpfs", MS_RDONLY, "size=4k") != 0)
            _exit(2);
        _exit(!platform::mainExecutablePath() && !platform::mainExecutableFolder() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 2) << "could not mount an empty /proc";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "an executable path was told without /proc";
}

namespace {

std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs body in a child process with a reporter whose reports go under state;
// returns the child's wait status.
int inCrashingChild(const std::string& state, void (*body)()) {
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        static CrashReporter* reporter = new CrashReporter("org.example.test-reports", "Brennex - LogoLoader", "1.0");
        reporter->setQuietMode(false);
        reporter->setSuppressReplies(true);
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

}  // namespace

// Recursion without end: the report must come from a stack of its own.
// (the stop condition never holds; it only keeps the compiler from refusing the recursion).
int overflow(volatile int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth < 0) return 0;
    return overflow(depth + 1) + frame[0];
}

// gtest catches whatever a test throws, so these throw from a thread of their own, where
// nothing catches.
template <typename Body>
void uncaughtFrom(Body body) {
    std::thread(body).join();
}

TEST(CrashReporter, ACrashLeavesOneReportAndStillKillsTheProcess) {
    struct Case {
        const char* what;
        void (*crash)();
        int signal;
        std::vector<std::string> lines;  // besides the ones every report has
        const char* absent;
    } cases[] = {
        {"null write",
         [] { *static_cast<volatile int*>(nullptr) = 1; },
         SIGSEGV,
         {"signal: 11 SIGSEGV\n"},
         "uncaught exception"},
        {"stack overflow", [] { overflow(0); }, SIGSEGV, {"signal: 11 SIGSEGV\n"}, "uncaught exception"},
        {"division by zero",
         [] {
             volatile int zero = 0, hundred = 100;
             volatile int result = hundred / zero;
             (void)result;
         },
         SIGFPE,
         {"signal: 8 SIGFPE\n"},
         "uncaught exception"},
        // No fault behind these: no fault address either.
        {"abort", [] { abort(); }, SIGABRT, {"signal: 6 SIGABRT\nfault address: 0x0\n"}, "uncaught exception"},
        {"raise", [] { raise(SIGABRT); }, SIGABRT, {"signal: 6 SIGABRT\nfault address: 0x0\n"}, "uncaught"},
        {"uncaught exception",
         [] { uncaughtFrom([] { throw std::runtime_error("no logo\tat all"); }); },
         SIGABRT,
         {"signal: 6 SIGABRT\n", "\nuncaught exception: std::runtime_error\nwhat(): no logo\tat all\nbacktrace:\n"},
         "what(): \n"},
        // Not a std::exception: the type alone.
        {"uncaught int",
         [] { uncaughtFrom([] { throw 42; }); },
         SIGABRT,
         {"\nuncaught exception: int\nbacktrace:\n"},
         "what()"},
    };
    for (const Case& c : cases) {
        TempFolder tmp;
        const int status = inCrashingChild(tmp.path(), c.crash);
        ASSERT_TRUE(WIFSIGNALED(status)) << c.what << ": " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal) << c.what;

        std::vector<fs::path> reports;
        for (const auto& entry : fs::directory_iterator(tmp / "org.example.test-reports"))
            reports.push_back(entry.path());
        ASSERT_EQ(reports.size(), 1u) << c.what;
        const std::string report = readAll(reports[0]);
        std::vector<std::string> parts = {"application: Brennex - LogoLoader\n", "version: 1.0\n",
                                          "time: ", "backtrace:\n  0x", "memory map:\n"};
        parts.insert(parts.end(), c.lines.begin(), c.lines.end());
        for (const std::string& part : parts)
            EXPECT_NE(report.find(part), std::string::npos) << c.what << ": " << part << "\n" << report;
        EXPECT_EQ(report.find(c.absent), std::string::npos) << c.what << "\n" << report;
        // The map names the program itself, so the addresses can be resolved later.
        EXPECT_NE(report.find(fs::canonical("/proc/self/exe").string()), std::string::npos) << c.what;
    }
}

TEST(CrashReporter, HoldsAbortAndTerminateOnlyWhileItLivesAndCountsSettingsAsSettings) {
    TempFolder tmp;
    struct sigaction before {};
    sigaction(SIGABRT, nullptr, &before);
    const std::terminate_handler terminateBefore = std::get_terminate();
    {
        setenv("XDG_STATE_HOME", tmp.path().c_str(), 1);
        CrashReporter reporter("org.example.abort", "app", "2");
        reporter.setQuietMode(true);
        reporter.setSuppressReplies(true);
        EXPECT_TRUE(reporter.quietMode());
        EXPECT_TRUE(reporter.suppressReplies());
        EXPECT_EQ(reporter.reportFolder(), tmp / "org.example.abort");
        EXPECT_TRUE(fs::is_directory(reporter.reportFolder()));
        struct sigaction during {};
        sigaction(SIGABRT, nullptr, &during);
        EXPECT_NE(during.sa_handler, before.sa_handler);
        EXPECT_NE(std::get_terminate(), terminateBefore);
    }
    struct sigaction after {};
    sigaction(SIGABRT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    EXPECT_EQ(std::get_terminate(), terminateBefore);
}
