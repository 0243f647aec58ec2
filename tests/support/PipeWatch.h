#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// A named pipe for code that must refuse it without opening it in a blocking way. Code that
// waits on it all the same is let go after a while (the watch opens the other end, then closes
// it), so that the test ends and can tell.
class PipeWatch {
public:
    explicit PipeWatch(std::string path, std::chrono::milliseconds patience = std::chrono::seconds(5))
        : path_(std::move(path)) {
        made_ = ::mkfifo(path_.c_str(), 0644) == 0;
        oldPipeAction_ = ::signal(SIGPIPE, SIG_IGN);
        watch_ = std::thread([this, patience] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (stop_.wait_for(lock, patience, [this] { return stopped_; })) return;
            const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            opened_ = true;
            stop_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopped_; });
            char sink[1 << 16];
            while (fd >= 0 && ::read(fd, sink, sizeof sink) > 0) {}
            if (fd >= 0) ::close(fd);
        });
    }
    ~PipeWatch() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        stop_.notify_all();
        watch_.join();
        ::signal(SIGPIPE, oldPipeAction_);
    }
    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;

    bool made() const { return made_; }
    // True when something waited on the pipe and had to be let go.
    bool hadToLetGo() const { return opened_; }

private:
    std::string path_;
    bool made_ = false;
    sighandler_t oldPipeAction_ = SIG_DFL;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopped_ = false;
    std::atomic<bool> opened_{false};
    std::thread watch_;
};
