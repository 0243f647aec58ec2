#include "TestNetwork.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Spawn.h"
#include "UserNamespace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

namespace testnet {

namespace {

// Set for a test run again as root of a user namespace of its own (see runAsRootOfAUserNamespace).
constexpr const char* kUserNamespaceRun = "ORVELLUM_TEST_USERNS";

// ip netns keeps its namespaces and their /etc files in these.
std::string privateNamespaceFolders() {
    for (const char* folder : {"/run/netns", "/etc/netns"})
        if (std::string error = testsupport::privateFolder(folder); !error.empty()) return error;
    return run({"ip", "link", "set", "lo", "up"}) == 0 ? "" : "cannot set the loopback up";
}

}  // namespace

std::string whyNoNamespaces() {
    static const std::string why = []() -> std::string {
        if (std::getenv(kUserNamespaceRun) != nullptr) {
            unsetenv(kUserNamespaceRun);  // not for the programs the test starts
            return privateNamespaceFolders();
        }
        // Root, or a run inside the namespaces that a test of this process made.
        if (geteuid() == 0) return "";
        if (std::string error = testsupport::becomeRoot(); !error.empty()) return error;
        // ip netns returns to the network namespace it started in, which must then be owned by
        // this user namespace: one of its own.
        if (unshare(CLONE_NEWNET) != 0) return std::string("cannot make a network namespace: ") + std::strerror(errno);
        return privateNamespaceFolders();
    }();
    return why;
}

bool runAsRootOfAUserNamespace() {
    if (geteuid() == 0 || !testsupport::userNamespacesAllowed()) return false;
    EXPECT_EQ(runTestAgain(currentTestName(), {"unshare", "--user", "--map-root-user", "--mount", "--net"},
                           kUserNamespaceRun, "1"),
              0)
        << "the run as root of a user namespace failed";
    return true;
}

bool isRoot() { return whyNoNamespaces().empty(); }

int run(const std::vector<std::string>& argv) { return testsupport::runProgram(argv); }

namespace {
bool all(std::initializer_list<std::vector<std::string>> commands) {
    for (const auto& c : commands)
        if (run(c) != 0) {
            std::cerr << "TestNetwork: failed:";
            for (const auto& a : c) std::cerr << ' ' << a;
            std::cerr << '\n';
            return false;
        }
    return true;
}
// What was wrong with the run that the report (GoogleTest's JSON) tells of, unless it ran the
// one test named and that test ended without skipping: then empty.
std::string ranExactlyOne(const std::string& report, const std::string& testName) {
    std::ifstream in(report);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty()) return "wrote no report";
    const auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    const size_t ran = count("\"status\": \"RUN\"");
    if (ran != 1) return "ran " + std::to_string(ran) + " cases, not one";
    if (count("\"result\": \"SKIPPED\"") != 0) return "skipped";
    if (count("\"result\": \"COMPLETED\"") != 1) return "did not complete";
    const size_t dot = testName.find('.');
    if (dot == std::string::npos || text.find("\"name\": \"" + testName.substr(0, dot) + "\"") == std::string::npos ||
        text.find("\"name\": \"" + testName.substr(dot + 1) + "\"") == std::string::npos)
        return "ran another case";
    return "";
}

}  // namespace

TestNetwork::TestNetwork(const std::string& tag, const std::vector<std::string>& mappedHosts, bool blackHoleResolver) {
    name_ = "orvt-" + std::to_string(getpid()) + "-" + tag;
    peer_ = name_ + "-p";
    etcDir_ = "/etc/netns/" + name_;
    mkdir("/etc/netns", 0755);
    mkdir(etcDir_.c_str(), 0755);
    {
        std::ofstream hosts(etcDir_ + "/hosts");
        hosts << "127.0.0.1 localhost\n";
        for (const auto& h : mappedHosts) hosts << kPeerAddress << ' ' << h << '\n';
    }
    {
        std::ofstream resolv(etcDir_ + "/resolv.conf");
        if (blackHoleResolver)
            resolv << "nameserver " << kSilentResolver << "\noptions timeout:10 attempts:3\n";
        else
            resolv << "nameserver " << kPeerAddress << "\noptions timeout:1 attempts:1\n";
    }
    const std::string cidr1 = std::string(kClientAddress) + "/24", cidr2 = std::string(kPeerAddress) + "/24";
    ok_ = all({{"ip", "netns", "add", name_},
               {"ip", "netns", "add", peer_},
               {"ip", "-n", name_, "link", "set", "lo", "up"},
               {"ip", "-n", peer_, "link", "set", "lo", "up"},
               {"ip", "-n", name_, "link", "add", kClientLink, "type", "veth", "peer", "name", "orv1", "netns", peer_},
               {"ip", "-n", name_, "addr", "add", cidr1, "dev", kClientLink},
               {"ip", "-n", peer_, "addr", "add", cidr2, "dev", "orv1"},
               {"ip", "-n", peer_, "link", "set", "orv1", "up"},
               {"ip", "-n", name_, "link", "set", kClientLink, "up"}});
}

TestNetwork::~TestNetwork() {
    run({"ip", "netns", "del", name_});
    run({"ip", "netns", "del", peer_});
    unlink((etcDir_ + "/hosts").c_str());
    unlink((etcDir_ + "/resolv.conf").c_str());
    rmdir(etcDir_.c_str());
    rmdir("/etc/netns");  // only when no other test still uses it
}

bool TestNetwork::setLink(bool up) const {
    return run({"ip", "-n", name_, "link", "set", kClientLink, up ? "up" : "down"}) == 0;
}

bool TestNetwork::setPeerLink(bool up) const {
    return run({"ip", "-n", peer_, "link", "set", "orv1", up ? "up" : "down"}) == 0;
}

std::vector<std::string> TestNetwork::inClient(std::vector<std::string> argv) const {
    argv.insert(argv.begin(), {"ip", "netns", "exec", name_});
    return argv;
}

std::vector<std::string> TestNetwork::inPeer(std::vector<std::string> argv) const {
    argv.insert(argv.begin(), {"ip", "netns", "exec", peer_});
    return argv;
}

int TestNetwork::runSelfInClient(const std::string& testName) const {
    return runTestAgain(testName, inClient({}), "ORVELLUM_TEST_NETNS", name_);
}

int runTestAgain(const std::string& testName, const std::vector<std::string>& prefix, const std::string& variable,
                 const std::string& value) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    self[n] = 0;
    const char* folder = std::getenv("TMPDIR");
    std::string report = std::string(folder && *folder ? folder : "/tmp") + "/orvellum-rerun-XXXXXX";
    const int fd = mkstemp(report.data());
    if (fd < 0) return -1;
    close(fd);
    std::vector<std::string> argv = prefix;
    argv.push_back(self);
    argv.push_back("--gtest_filter=" + testName);
    argv.push_back("--gtest_output=json:" + report);
    setenv(variable.c_str(), value.c_str(), 1);
    int status = run(argv);
    unsetenv(variable.c_str());
    const std::string ran = ranExactlyOne(report, testName);
    unlink(report.c_str());
    if (status == 0 && !ran.empty()) {
        ADD_FAILURE() << "the run of " << testName << " again " << ran;
        return -1;
    }
    return status;
}

std::string currentTestName() {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

std::string peerOf(const std::string& clientNamespace) { return clientNamespace + "-p"; }

bool rewriteNamespaceFile(const std::string& clientNamespace, const std::string& file, const std::string& text) {
    std::ofstream out("/etc/netns/" + clientNamespace + "/" + file, std::ios::in | std::ios::out | std::ios::trunc);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

std::string childNamespace() {
    const char* v = std::getenv("ORVELLUM_TEST_NETNS");
    return v ? v : "";
}

}  // namespace testnet
