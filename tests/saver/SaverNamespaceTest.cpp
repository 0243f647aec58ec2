// saver-host with the screen saver inside a network namespace, its remote page served from
// the namespace's peer, while the test takes the link down and up.
#include "DnsResponder.h"
#include "SaverTestSupport.h"
#include "TestNetwork.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>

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

// What the remote page reported to its server ("GET /report?key=value"), by key.
std::string reported(const Process& server, const std::string& key, size_t from) {
    const std::string out = server.output().substr(from);
    const std::string mark = "GET /report?" + key + "=";
    const size_t at = out.find(mark);
    if (at == std::string::npos) return "";
    const size_t end = out.find_first_of(" &", at + mark.size());
    return out.substr(at + mark.size(), end - at - mark.size());
}

// The remote pages' server in the peer namespace, serving the folder.
std::vector<std::string> pageServer(const testnet::TestNetwork& net, const std::string& folder) {
    return net.inPeer(
        {"python3", "-u", std::string(SAVER_TEST_FIXTURES) + "/serve-page.py", testnet::kPeerAddress, "8080", folder});
}

bool isServing(const Process& server) { return server.output().find("Serving HTTP") != std::string::npos; }

bool showsMagenta() {
    Screenshot shot = grabScreen();
    return shot.width() > 0 &&
           shot.countColour(testsupport::Rgb{255, 0, 255}, 0, 0, shot.width(), shot.height(), 40) > 3000;
}

// The bundle installed in "<installs>/Jo's * Savers", the magenta logo in place, and a sibling
// install "Jo's X Savers" that the "*" names too, to a text pattern. Returns the bundle's path.
std::string installStarBundle(const std::string& installs) {
    namespace fs = std::filesystem;
    const std::string logo = std::string(SAVER_TEST_FIXTURES) + "/logo-magenta.png";
    const std::string bundle = installBundleCopy(SAVER_NETNS_BUNDLE, installs + "/Jo's * Savers");
    fs::copy_file(logo, bundle + "/Contents/Resources/public/images/logos/0.png", fs::copy_options::overwrite_existing);
    const std::string sibling =
        installs + "/Jo's X Savers/Brennex-Orvellum.saver/Contents/Resources/public/images/logos/";
    fs::create_directories(sibling);
    fs::copy_file(logo, sibling + "0.png", fs::copy_options::overwrite_existing);
    return bundle;
}

// The process has threads (WebKit's) from the start: without root, the test runs again in a user
// namespace.
#define SKIP_UNLESS_ROOT()                            \
    if (testnet::runAsRootOfAUserNamespace()) return; \
    if (!testnet::isRoot()) GTEST_SKIP() << "cannot make network namespaces: " << testnet::whyNoNamespaces()

}  // namespace

TEST(SaverInNamespace, LinkDownAndUpSwitchBetweenTheRemoteAndTheLocalPage) {
    SKIP_UNLESS_ROOT();
    testnet::TestNetwork net("saver", {kProbeHost});
    ASSERT_TRUE(net.ok());
    Process server(pageServer(net, std::string(SAVER_NETNS_BUNDLE) + "/Contents/Resources/public"),
                   tmpFile("server.log"));
    ASSERT_TRUE(pollUntil([&] { return isServing(server); }, 90)) << server.output();
    Process host(
        net.inClient({std::string(ORVELLUM_DIST_DIR) + "/saver-host", "--size", "800x600", SAVER_NETNS_BUNDLE}),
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
        ASSERT_TRUE(
            pollUntil([&] { return statusThenAddress(host.logMessages(), from, "UNREACHABLE!", false) >= 0; }, 90))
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

// The probe host's name is not in the hosts file: a resolver in the peer namespace answers it
// after a moment, or never (it would give up after 20 s).
TEST(SaverInNamespace, TheFirstPageIsTheOneTheFirstLookupGives) {
    SKIP_UNLESS_ROOT();
    struct Case {
        const char* tag;
        double delaySeconds;
        bool remoteFirst;
    } cases[] = {{"dns100", 0.1, true}, {"dnsnone", 3600, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        testnet::TestNetwork net(c.tag, {});
        ASSERT_TRUE(net.ok());
        ASSERT_TRUE(testnet::rewriteNamespaceFile(
            net.name(), "resolv.conf",
            std::string("nameserver ") + testnet::kPeerAddress + "\noptions timeout:20 attempts:1\n"));
        testnet::DnsResponder dns(net.peerName(), kProbeHost, testnet::kPeerAddress, c.delaySeconds);
        ASSERT_TRUE(dns.listening());
        const auto launched = std::chrono::steady_clock::now();
        Process host(
            net.inClient({std::string(ORVELLUM_DIST_DIR) + "/saver-host", "--size", "640x400", SAVER_NETNS_BUNDLE}),
            tmpFile("host.log"));
        auto firstAddress = [&] {
            for (const auto& m : host.logMessages())
                if (isAddress(m)) return m;
            return std::string();
        };
        auto statuses = [&] {
            std::vector<std::string> out;
            for (const auto& m : host.logMessages())
                if (isStatus(m)) out.push_back(m);
            return out;
        };
        ASSERT_TRUE(pollUntil([&] { return !firstAddress().empty(); }, 30)) << host.output();
        const double firstAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - launched).count();
        if (c.remoteFirst) {
            EXPECT_EQ(firstAddress(), kRemote) << host.output();
            ASSERT_TRUE(pollUntil([&] { return !statuses().empty(); }, 30)) << host.output();
            EXPECT_EQ(statuses().front(), "REACHABLE!") << host.output();
        } else {
            EXPECT_NE(firstAddress(), kRemote);
            EXPECT_LT(firstAfter, 10.0) << "the first request waited for the lookup";
            std::this_thread::sleep_for(std::chrono::seconds(3));
            EXPECT_EQ(statuses(), std::vector<std::string>{}) << "a report before anything is known";
        }
        EXPECT_EQ(host.terminate(), 0);
    }
}

TEST(SaverInNamespace, TwoHundredFlapsNeitherHangNorReorder) {
    SKIP_UNLESS_ROOT();
    testnet::TestNetwork net("flaps", {kProbeHost});
    ASSERT_TRUE(net.ok());
    Process host(
        net.inClient({std::string(ORVELLUM_DIST_DIR) + "/saver-host", "--size", "640x400", SAVER_NETNS_BUNDLE}),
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

// The bundle installed in folders with characters that file URLs escape, or named by a relative
// path: the remote page and the local copy both show the logo, and the remote page reaches no
// other local file.
TEST(SaverInNamespace, TheLogoShowsOnBothPagesFromAnyInstallFolder) {
    SKIP_UNLESS_ROOT();
    namespace fs = std::filesystem;
    testnet::TestNetwork net("logo", {kProbeHost});
    ASSERT_TRUE(net.ok());
    Process server(pageServer(net, std::string(SAVER_TEST_FIXTURES) + "/remote"), tmpFile("server.log"));
    ASSERT_TRUE(pollUntil([&] { return isServing(server); }, 20)) << server.output();
    const std::string installs = tmpFile("installs");
    fs::create_directories(installs + "/below");
    const fs::path testDir = fs::current_path();
    struct Case {
        std::string folder;  // under installs
        std::string cwd;     // where saver-host starts
        std::string given;   // the bundle path handed to it
    } cases[] = {
        {"Screen Savers", "", ""},
        {"Jo O'Brien", "", ""},
        {"saver (copy)", "", ""},
        {"100%", "", ""},
        {"M\xc3\xbcller", "", ""},
        {"Jo O'Brien (100% \xc3\xbc)", installs, "./Jo O'Brien (100% \xc3\xbc)/Brennex-Orvellum.saver"},
        {"up", installs + "/below", "../up/Brennex-Orvellum.saver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder + (c.given.empty() ? "" : " as " + c.given));
        const std::string bundle = installBundleCopy(SAVER_NETNS_BUNDLE, installs + "/" + c.folder);
        const std::string logo =
            installs + "/" + c.folder + "/Brennex-Orvellum.saver/Contents/Resources/public/images/logos/0.png";
        fs::copy_file(std::string(SAVER_TEST_FIXTURES) + "/logo-magenta.png", logo,
                      fs::copy_options::overwrite_existing);
        ASSERT_TRUE(net.setLink(true));
        fs::current_path(c.cwd.empty() ? testDir : fs::path(c.cwd));
        const size_t reportsBefore = server.output().size();
        Process host(net.inClient({std::string(ORVELLUM_DIST_DIR) + "/saver-host", "--size", "800x600",
                                   c.given.empty() ? bundle : c.given}),
                     tmpFile("host.log"));
        fs::current_path(testDir);
        ASSERT_TRUE(host.started());
        ASSERT_TRUE(pollUntil([&] { return statusThenAddress(host.logMessages(), 0, "REACHABLE!", true) >= 0; }, 30))
            << host.output();
        const std::string keys[] = {"logo",         "logoLiteral", "logoEscaped", "logoRead",
                                    "otherPicture", "otherPage",   "infoPlist"};
        ASSERT_TRUE(pollUntil(
            [&] {
                for (const auto& key : keys)
                    if (reported(server, key, reportsBefore).empty()) return false;
                return true;
            },
            60))
            << server.output().substr(reportsBefore) << host.output();
        EXPECT_EQ(reported(server, "logo", reportsBefore), "shown");
        EXPECT_EQ(reported(server, "logoLiteral", reportsBefore), "shown");
        EXPECT_EQ(reported(server, "logoEscaped", reportsBefore), "shown");
        EXPECT_EQ(reported(server, "logoRead", reportsBefore), "read");
        EXPECT_EQ(reported(server, "otherPicture", reportsBefore), "refused");
        EXPECT_EQ(reported(server, "otherPage", reportsBefore), "refused");
        EXPECT_EQ(reported(server, "infoPlist", reportsBefore), "refused");
        EXPECT_TRUE(pollUntil(showsMagenta, 20)) << "no logo on the remote page";
        // The logged logo path is the folder as it is, without . or .. steps.
        auto messages = host.logMessages();
        EXPECT_NE(std::find(messages.begin(), messages.end(), logo), messages.end()) << host.output();

        // Offline: the local copy shows the logo too.
        const size_t from = host.logMessages().size();
        ASSERT_TRUE(net.setLink(false));
        ASSERT_TRUE(
            pollUntil([&] { return statusThenAddress(host.logMessages(), from, "UNREACHABLE!", false) >= 0; }, 30))
            << host.output();
        std::this_thread::sleep_for(std::chrono::seconds(3));  // the remote page's last frame has gone
        EXPECT_TRUE(pollUntil(showsMagenta, 20)) << "no logo on the local page";
        EXPECT_EQ(host.terminate(), 0);
    }
}

// An attacker's remote page, from the logo address the view puts on it, tries every other local
// file: the bundle's Info.plist, /etc/passwd, a file under the home folder, folder listings,
// another file and a link in the logo folder, escaped and doubly escaped steps, queries and
// fragments, frames, XHR, pictures, styles and workers, and redirects from its server. Only
// the logo loads, in each spelling of its address.
TEST(SaverInNamespace, ARemotePageLoadsTheLogoAndNoOtherLocalFile) {
    SKIP_UNLESS_ROOT();
    namespace fs = std::filesystem;
    const std::string fixtures = std::string(SAVER_TEST_FIXTURES);
    const std::string site = tmpFile("hostile-site");
    fs::create_directories(site);
    for (const char* page : {"hostile/screensaver.html", "hostile/child.html", "hostile/worker.js", "remote/probes.js"})
        fs::copy_file(fixtures + "/" + page, site + "/" + fs::path(page).filename().string(),
                      fs::copy_options::overwrite_existing);
    const std::string secret = tmpFile("home/.ssh/id_rsa");
    fs::create_directories(fs::path(secret).parent_path());
    std::ofstream(secret) << "secret\n";
    const std::string bundle = installStarBundle(tmpFile("hostile-installs"));
    const std::string logos = bundle + "/Contents/Resources/public/images/logos/";
    fs::copy_file(fixtures + "/logo-magenta.png", logos + "other.png", fs::copy_options::overwrite_existing);
    fs::remove(logos + "link.png");
    fs::create_symlink(secret, logos + "link.png");
    std::ofstream(site + "/targets.json") << "{\"home\": \"" << secret << "\", \"starFrom\": \"Jo's * Savers\", "
                                          << "\"starTo\": \"Jo's X Savers\"}";

    testnet::TestNetwork net("hostile", {kProbeHost});
    ASSERT_TRUE(net.ok());
    Process server(pageServer(net, site), tmpFile("server.log"));
    ASSERT_TRUE(pollUntil([&] { return isServing(server); }, 20)) << server.output();
    Process host(net.inClient({std::string(ORVELLUM_DIST_DIR) + "/saver-host", "--size", "800x600", bundle}),
                 tmpFile("host.log"));
    ASSERT_TRUE(host.started());

    const std::vector<std::string> loads = {
        "logo",    "logoLiteral",   "logoEscaped", "logoRead",  "logoLiteralRead", "logoEscapedRead",
        "logoXhr", "childLogoRead", "childFrame",  "workerLogo"};
    const std::vector<std::string> refusals = {
        "infoPlist", "infoPlistXhr", "infoPlistFrame", "passwd", "home", "rootListing", "folderListing", "folderBare",
        "otherFile", "otherPicture", "link", "encodedDots", "encodedBackslash", "backslash", "nul", "doubleEncoded",
        "query", "fragment", "queryUp", "markPicture", "style", "star", "childInfoPlist",
        // led there by a redirect
        "redirectPlist", "redirectPlistXhr", "redirectStar", "redirectStarPicture", "redirectStarXhr",
        // from a worker
        "workerPlist", "workerStar", "workerImportStar"};
    ASSERT_TRUE(pollUntil(
        [&] {
            for (const auto* keys : {&loads, &refusals})
                for (const auto& key : *keys)
                    if (reported(server, key, 0).empty()) return false;
            return true;
        },
        60))
        << server.output() << host.output();
    for (const auto& key : loads) {
        const std::string value = reported(server, key, 0);
        EXPECT_TRUE(value == "read" || value == "shown") << key << ": " << value;
    }
    for (const auto& key : refusals) EXPECT_EQ(reported(server, key, 0), "refused") << key;
    EXPECT_TRUE(pollUntil(showsMagenta, 20)) << "no logo on the remote page";
    // A refusal that passed the engine's own checks says so in the log.
    auto messages = host.logMessages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& m) {
        return m.rfind("WebView: a page from elsewhere may not load file://", 0) == 0;
    })) << host.output();
    EXPECT_EQ(host.terminate(), 0);
}

// The same attacker, with an install folder whose "*" lets the engine's allowlist pass a sibling
// install and an escaped path up to /etc/passwd, tries them while the view leaves its page for
// the local one, and after going back in the history to the local page and stopping there.
TEST(SaverInNamespace, ARemotePageLoadsNoOtherLocalFileWhileTheViewSwitchesPages) {
    SKIP_UNLESS_ROOT();
    namespace fs = std::filesystem;
    const std::string fixtures = std::string(SAVER_TEST_FIXTURES);
    const std::string site = tmpFile("switching-site");
    fs::create_directories(site);
    fs::copy_file(fixtures + "/hostile/switching.html", site + "/screensaver.html",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(fixtures + "/remote/probes.js", site + "/probes.js", fs::copy_options::overwrite_existing);
    const std::string bundle = installStarBundle(tmpFile("switching-installs"));
    std::ofstream(site + "/targets.json") << "{\"starFrom\": \"Jo's%20*%20Savers\", \"starTo\": \"Jo's%20X%20Savers\"}";

    testnet::TestNetwork net("switching", {kProbeHost});
    ASSERT_TRUE(net.ok());
    Process server(pageServer(net, site), tmpFile("server.log"));
    ASSERT_TRUE(pollUntil([&] { return isServing(server); }, 20)) << server.output();
    Process host(net.inClient({std::string(ORVELLUM_DIST_DIR) + "/saver-host", "--size", "800x600", bundle}),
                 tmpFile("host.log"));
    ASSERT_TRUE(host.started());
    const std::string keys[] = {"online_sibling", "online_passwd", "leaving_sibling", "back_sibling"};
    auto allReported = [&] {
        for (const auto& key : keys)
            if (reported(server, key, 0).empty()) return false;
        return true;
    };
    // Online, offline (the page leaves), online again (it reports, goes back and stops), and
    // once more for what it found as it left the second time.
    for (int round = 0; round < 3 && !allReported(); ++round) {
        ASSERT_TRUE(pollUntil([&] { return !reported(server, "online_sibling", 0).empty(); }, 30))
            << server.output() << host.output();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        size_t from = host.logMessages().size();
        ASSERT_TRUE(net.setLink(false));
        ASSERT_TRUE(
            pollUntil([&] { return statusThenAddress(host.logMessages(), from, "UNREACHABLE!", false) >= 0; }, 30))
            << host.output();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        from = host.logMessages().size();
        ASSERT_TRUE(net.setLink(true));
        ASSERT_TRUE(pollUntil([&] { return statusThenAddress(host.logMessages(), from, "REACHABLE!", true) >= 0; }, 30))
            << host.output();
        pollUntil(allReported, 10);
    }
    ASSERT_TRUE(allReported()) << server.output() << host.output();
    EXPECT_EQ(server.output().find("=read "), std::string::npos) << server.output() << host.output();
    EXPECT_EQ(host.terminate(), 0);
}
