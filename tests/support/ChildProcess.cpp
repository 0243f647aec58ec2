#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "Spawn.h"

namespace testsupport {

ChildProcess::ChildProcess(std::vector<std::string> argv, std::vector<std::string> extraEnv) {
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return;
    SpawnOptions options;
    options.extraEnvironment = std::move(extraEnv);
    options.outFd = outPipe[1];
    options.errFd = errPipe[1];
    pid_ = spawn(argv, options);
    close(outPipe[1]);
    close(errPipe[1]);
    out_ = outPipe[0];
    errFd_ = errPipe[0];
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !exited_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (errFd_ >= 0) close(errFd_);
}

void ChildProcess::readAvailable(int timeoutMs) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) <= 0) return;
    char buffer[4096];
    if (fds[0].revents) {
        ssize_t n = read(out_, buffer, sizeof buffer);
        if (n > 0) outBuffer_.append(buffer, static_cast<std::size_t>(n));
        for (auto nl = outBuffer_.find('\n'); nl != std::string::npos; nl = outBuffer_.find('\n')) {
            lines_.push_back(outBuffer_.substr(0, nl));
            outBuffer_.erase(0, nl + 1);
        }
        if (n <= 0) {
            close(out_);
            out_ = -1;
        }
    }
    if (fds[1].revents) {
        ssize_t n = read(errFd_, buffer, sizeof buffer);
        if (n > 0) err_.append(buffer, static_cast<std::size_t>(n));
        if (n <= 0) {
            close(errFd_);
            errFd_ = -1;
        }
    }
}

std::string ChildProcess::waitForLine(const std::function<bool(const std::string&)>& matches,
                                      std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        while (consumed_ < lines_.size()) {
            const std::string& line = lines_[consumed_++];
            if (matches(line)) return line;
        }
        if (std::chrono::steady_clock::now() > deadline || (out_ < 0 && errFd_ < 0)) return std::string();
        readAvailable(50);
    }
}

std::string ChildProcess::waitForLineStartingWith(const std::string& prefix, std::chrono::milliseconds timeout) {
    return waitForLine([&](const std::string& line) { return line.rfind(prefix, 0) == 0; }, timeout);
}

int ChildProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!exited_) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            exited_ = true;
            status_ = status;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            exited_ = true;
            return -1;
        }
        readAvailable(20);
    }
    while (out_ >= 0 || errFd_ >= 0) readAvailable(100);
    return status_;
}

}  // namespace testsupport
