#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A program started by a test, with its standard output and error collected.
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> argv, std::vector<std::string> extraEnv = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // Waits until a line of standard output satisfies the test; returns that line or "".
    std::string waitForLine(const std::function<bool(const std::string&)>& matches,
                            std::chrono::milliseconds timeout = std::chrono::seconds(30));
    std::string waitForLineStartingWith(const std::string& prefix,
                                        std::chrono::milliseconds timeout = std::chrono::seconds(30));

    // Waits for the end; the wait status, or -1 after the timeout (the child is then killed).
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));

    const std::vector<std::string>& lines() const { return lines_; }
    const std::string& errors() const { return err_; }

private:
    void readAvailable(int timeoutMs);

    pid_t pid_ = -1;
    int out_ = -1, errFd_ = -1;
    std::string outBuffer_, err_;
    std::vector<std::string> lines_;
    std::size_t consumed_ = 0;
    bool exited_ = false;
    int status_ = 0;
};

}  // namespace testsupport
