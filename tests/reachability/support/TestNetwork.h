#pragma once
// Network namespaces for tests: a client namespace joined by a veth pair to a peer namespace,
// with host names mapped to the peer's address in the client's own /etc/hosts.

#include <string>
#include <vector>

namespace testnet {

constexpr const char* kClientAddress = "10.213.7.1";
constexpr const char* kPeerAddress = "10.213.7.2";
constexpr const char* kClientLink = "orv0";

// True when this process may make network namespaces: it is root, or (done here, once, on the
// first call) it became root of a user namespace of its own, with /run/netns and /etc/netns
// private to it. Call it before the process starts a thread.
bool isRoot();

// Why this process may not make network namespaces; empty when it may (see isRoot).
std::string whyNoNamespaces();

// For a test whose process has threads from the start (a user namespace takes a process of one
// thread): without root, runs the current test again as root of a user namespace of its own,
// records its result and gives true; the test then ends. Gives false where the test goes on: as
// root, inside that run, or where the kernel gives no user namespaces (isRoot then says no).
bool runAsRootOfAUserNamespace();

// Runs a program (no shell) and gives its exit status, -1 when it could not run.
int run(const std::vector<std::string>& argv);

class TestNetwork {
public:
    // Mapped host names resolve to the peer address inside the client namespace. With
    // blackHoleResolver, every other name goes to a resolver address on the client's
    // loopback at which nothing ever answers (a test binds it and stays silent).
    TestNetwork(const std::string& tag, const std::vector<std::string>& mappedHosts, bool blackHoleResolver = false);
    ~TestNetwork();
    TestNetwork(const TestNetwork&) = delete;
    TestNetwork& operator=(const TestNetwork&) = delete;

    bool ok() const { return ok_; }
    const std::string& name() const { return name_; }
    const std::string& peerName() const { return peer_; }

    bool setLink(bool up) const;
    // The peer's end of the link: down, the client's end loses its carrier (a pulled cable).
    bool setPeerLink(bool up) const;
    // argv run inside the client (with its /etc files) or the peer namespace.
    std::vector<std::string> inClient(std::vector<std::string> argv) const;
    std::vector<std::string> inPeer(std::vector<std::string> argv) const;

    // Runs this test binary again inside the client namespace with only the given test and
    // ORVELLUM_TEST_NETNS set to the namespace's name; gives its exit status.
    int runSelfInClient(const std::string& testName) const;

private:
    std::string name_, peer_, etcDir_;
    bool ok_ = false;
};

// Runs the current test binary again with only the named test, prefix (such as "ip netns exec
// NAME") before it and the variable set in its environment; gives its exit status. A run that
// did not run exactly that one case to its end (no case matched, more than one, or it skipped)
// adds a test failure saying so and gives -1.
int runTestAgain(const std::string& testName, const std::vector<std::string>& prefix, const std::string& variable,
                 const std::string& value);

// The full name ("Suite.Test") of the test that runs now.
std::string currentTestName();

// The namespace a re-run test binary is in, or "" in the parent run.
std::string childNamespace();

// The peer namespace of a client namespace.
std::string peerOf(const std::string& clientNamespace);

// Rewrites /etc/netns/<namespace>/<file> in place (same inode), so that a process in the
// namespace, which sees it mounted over /etc/<file>, sees the change at once.
bool rewriteNamespaceFile(const std::string& clientNamespace, const std::string& file, const std::string& text);

// Resolver address used by blackHoleResolver.
constexpr const char* kSilentResolver = "127.0.0.53";

}  // namespace testnet
