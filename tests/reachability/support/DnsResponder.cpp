#include "DnsResponder.h"

#include "TestNetwork.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

extern char** environ;

namespace testnet {

DnsResponder::DnsResponder(const std::string& peerNamespace, const std::string& name, const std::string& address,
                           double delaySeconds) {
    char folder[] = "/tmp/orvt-dns-XXXXXX";
    if (!mkdtemp(folder)) return;
    readyFile_ = std::string(folder) + "/ready";
    std::vector<std::string> argv = {"ip",         "netns",
                                     "exec",       peerNamespace,
                                     "python3",    ORVELLUM_DNS_RESPONDER,
                                     kPeerAddress, name,
                                     address,      std::to_string(delaySeconds),
                                     readyFile_};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return;
    pid_ = pid;  // `ip netns exec` execs the responder: the same process
    struct stat st;
    for (int i = 0; i < 500 && !listening_; ++i) {
        listening_ = stat(readyFile_.c_str(), &st) == 0;
        if (!listening_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

DnsResponder::~DnsResponder() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (!readyFile_.empty()) {
        unlink(readyFile_.c_str());
        rmdir(readyFile_.substr(0, readyFile_.rfind('/')).c_str());
    }
}

}  // namespace testnet
