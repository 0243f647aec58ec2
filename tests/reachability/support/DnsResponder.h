#pragma once
// A DNS server for one name, run in a namespace by the test (dns-responder.py): it answers
// after a delay of the test's choosing, so that resolvers can be slow, dead (no responder)
// or come back (a responder started later).

#include <string>

namespace testnet {

class DnsResponder {
public:
    // Listens on port 53 of the peer address in the peer namespace; the name resolves to
    // `address` after `delaySeconds`. Waits until it listens.
    DnsResponder(const std::string& peerNamespace, const std::string& name, const std::string& address,
                 double delaySeconds = 0);
    ~DnsResponder();  // ends it by its pid
    DnsResponder(const DnsResponder&) = delete;
    DnsResponder& operator=(const DnsResponder&) = delete;

    bool listening() const { return listening_; }

private:
    int pid_ = -1;
    bool listening_ = false;
    std::string readyFile_;
};

}  // namespace testnet
