// A test run again (inside a namespace) passes only when the run ran the one case it named to
// its end: a filter that matches nothing, or more than one case, or a case that skips, also
// ends with status 0.
#include "TestNetwork.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kMark = "ORVELLUM_RERUN_AS";

// What the expectations below run, which may name no local variable.
struct Row {
    const char* filter;
    const char* as;
    const char* failure;
};
Row row;
int status = 0;

// The runs' output goes nowhere: ctest would take a skipped run's "[  SKIPPED ]" for this one's.
void runRow() {
    std::fflush(stdout);
    const int out = dup(1), none = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(none, 1);
    status = testnet::runTestAgain(row.filter, {}, kMark, row.as);
    dup2(out, 1);
    close(out);
    close(none);
}

void doAsTold() {
    const std::string as = std::getenv(kMark) ? std::getenv(kMark) : "";
    if (as == "skip") GTEST_SKIP() << "told to skip";
    EXPECT_NE(as, "fail");
}

}  // namespace

// The cases run again: each passes, skips or fails as the mark says; in the suite's own run,
// without the mark, they pass.
TEST(RerunTarget, DoesAsItIsTold) { doAsTold(); }

TEST(RerunTarget, DoesAsItIsToldToo) { doAsTold(); }

TEST(RunTestAgain, TheOneCaseRunToItsEndGivesItsStatus) {
    EXPECT_EQ(testnet::runTestAgain("RerunTarget.DoesAsItIsTold", {}, kMark, "pass"), 0);
    EXPECT_EQ(testnet::runTestAgain("RerunTarget.DoesAsItIsTold", {}, kMark, "fail"), 1);
}

TEST(RunTestAgain, ARunOfNoCaseOfMoreOrOfASkippedOneFails) {
    for (const Row& r : {Row{"RerunTarget.NoSuchCase", "pass", "ran 0 cases"},
                         Row{"RerunTarget.DoesAsItIsTold*", "pass", "ran 2 cases"},
                         Row{"RerunTarget.DoesAsItIsTold", "skip", "skipped"}}) {
        SCOPED_TRACE(std::string(r.filter) + " as " + r.as);
        row = r;
        EXPECT_NONFATAL_FAILURE(runRow(), r.failure);
        EXPECT_EQ(status, -1);
    }
}
