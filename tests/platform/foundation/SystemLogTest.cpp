#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "platform/foundation/SystemLog.h"

using namespace platform;

TEST(SystemLog, WritesOneStampedLinePerMessageAndTellsTheObserver) {
    std::vector<std::string> observed;
    setSystemLogObserver([&](const std::string& m) { observed.push_back(m); });

    const std::string file =
        std::string(std::getenv("ORVELLUM_TEST_TMP") ? std::getenv("ORVELLUM_TEST_TMP") : "/tmp") + "/stderr.txt";
    std::fflush(stderr);
    const int saved = dup(2);
    FILE* capture = std::fopen(file.c_str(), "w");
    ASSERT_NE(capture, nullptr);
    dup2(fileno(capture), 2);
    systemLog(" response : ");
    systemLog("webView:didFailLoadWithError:forFrame: error=50% done");
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    std::fclose(capture);
    setSystemLogObserver(nullptr);

    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string pid = std::to_string(getpid());
    const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )";
    const std::regex expected(stamp + program_invocation_short_name + "\\[" + pid + "\\]  response : \n" + stamp +
                              program_invocation_short_name + "\\[" + pid +
                              "\\] webView:didFailLoadWithError:forFrame: error=50% done\n");
    EXPECT_TRUE(std::regex_match(text.str(), expected)) << text.str();
    EXPECT_EQ(observed,
              (std::vector<std::string>{" response : ", "webView:didFailLoadWithError:forFrame: error=50% done"}));
}
