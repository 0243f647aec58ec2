// saver-host with the screen saver inside a network namespace, its remote page served from
// the namespace's peer, while the test takes the link down and up.
#include "SaverTestSupport.h"
#include "TestNetwork.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace savertest;

namespace {

const std::string kProbeHost = "probe.orvellum.example";
const std::string kRemote = "http://" + kProbeHost + ":8080/screensaver.html";

bool isStatus(const std::string& m) { return m == "REACHABLE!" || m == "UNREACHABLE!"; }
bool isAddress(const std::string& m) { return m == kRemote || m.rfind("file://", 0) == 0; }

std::string tmpFile(const std::string& name) {
    const char* tmp = std::getenv("ORVELLUM_TEST_TMP");
    return std::string(tmp ? tmp : "/tmp") + "/" + name;
}

// Index of the first message at or after `from` that is `status` and is followed by an address
// of the given kind; -1 if none yet.
long statusThenAddress(const std::vector<std::string>& m, size_t from, const std::string& status, bool remote) {
    for (size_t i = from; i < m.size(); ++i) {
        if (m[i] != status) continue;
        for (size_t j = i + 1; j < m.size(); ++j) {
            if (isStatus(m[j])) break;
            if (isAddress(m[j])) {
                if ((m[j] == kRemote) == remote) return static_cast<long>(j);
                break;
            }
        }
    }
    return -1;
}

size_t countGets(const Process& server) {
    const std::string out = server.output();
    size_t n = 0;
    for (size_t at = out.find("\"GET /screensaver.html"); at != std::string::npos;
         at = out.find("\"GET /screensaver.html", at + 1))
        ++n;
    return n;
}

#define SKIP_UNLESS_ROOT() \
    if (!testnet::isRoot()) GTEST_SKIP() << "needs root: creates network namespaces with ip netns"

}  // namespace

TEST(SaverInNamespace, LinkDownAndUpSwitchBetweenTheRemoteAndTheLocalPage) {
    SKIP_UNLESS_ROOT();
    testnet::TestNetwork net("saver", {kProbeHost});
    ASSERT_TRUE(net.ok());
    Process server(net.inPeer({"python3", "-u", std::string(SAVER_TEST_FIXTURES) + "/serve-page.py",
                               testnet::kPeerAddress, "8080",
                               std::string(SAVER_NETNS_BUNDLE) + "/Contents/Resources/public"}),
                   tmpFile("server.log"));
    ASSERT_TRUE(pollUntil([&] { return server.output().find("Serving HTTP") != std::string::npos; }, 90))
        << server.output();
    Process host(net.inClient({std::string(ORVELLUM_DIST_DIR) + "/saver-host", "--size", "800x600",
                               SAVER_NETNS_BUNDLE}),
                 tmpFile("host.log"));
    ASSERT_TRUE(host.started());

    // Reachable from the start: the remote page, served by the peer.
    ASSERT_TRUE(pollUntil([&] { return statusThenAddress(host.logMessages(), 0, "REACHABLE!", true) >= 0; }, 90))
        << host.output();
    EXPECT_EQ(host.logMessages().front(), kRemote);
    ASSERT_TRUE(pollUntil([&] { return countGets(server) >= 1; }, 90)) << server.output();

    for (int round = 0; round < 2; ++round) {
        size_t from = host.logMessages().size();
        ASSERT_TRUE(net.setLink(false));
        ASSERT_TRUE(pollUntil([&] { return statusThenAddress(host.logMessages(), from, "UNREACHABLE!", false) >= 0; }, 90))
            << host.output();
        size_t gets = countGets(server);
        from = host.logMessages().size();
        ASSERT_TRUE(net.setLink(true));
        ASSERT_TRUE(pollUntil([&] { return statusThenAddress(host.logMessages(), from, "REACHABLE!", true) >= 0; }, 90))
            << host.output();
        ASSERT_TRUE(pollUntil([&] { return countGets(server) > gets; }, 90)) << "the remote page was not fetched again";
    }
    EXPECT_EQ(host.terminate(), 0);
}

TEST(SaverInNamespace, TwoHundredFlapsNeitherHangNorReorder) {
    SKIP_UNLESS_ROOT();
    testnet::TestNetwork net("flaps", {kProbeHost});
    ASSERT_TRUE(net.ok());
    Process host(net.inClient({std::string(ORVELLUM_DIST_DIR) + "/saver-host", "--size", "640x400",
                               SAVER_NETNS_BUNDLE}),
                 tmpFile("host.log"));
    ASSERT_TRUE(pollUntil([&] { return statusThenAddress(host.logMessages(), 0, "REACHABLE!", true) >= 0; }, 90))
        << host.output();
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(net.setLink(false));
        ASSERT_TRUE(net.setLink(true));
    }
    ASSERT_TRUE(net.setLink(false));
    // Settles on the last change: its report comes last. (The reload that a report brings asks
    // afresh, so during the flapping it may have found the link up again.)
    auto settled = [&] {
        auto m = host.logMessages();
        for (size_t i = m.size(); i-- > 0;)
            if (isStatus(m[i])) return m[i] == "UNREACHABLE!" && i + 1 < m.size() && isAddress(m[i + 1]);
        return false;
    };
    ASSERT_TRUE(pollUntil(settled, 60)) << host.output();
    auto m = host.logMessages();
    std::vector<std::string> statuses;
    size_t addressesSinceStatus = 0;
    for (const auto& line : m) {
        if (isStatus(line)) {
            if (!statuses.empty()) {
                EXPECT_EQ(addressesSinceStatus, 1u) << "after report " << statuses.size();
            }
            EXPECT_TRUE(statuses.empty() || statuses.back() != line) << "report " << statuses.size() << " repeats";
            statuses.push_back(line);
            addressesSinceStatus = 0;
        } else if (isAddress(line)) {
            ++addressesSinceStatus;
        }
    }
    EXPECT_GE(statuses.size(), 2u);
    EXPECT_EQ(host.terminate(), 0) << "the host no longer answers";
}
