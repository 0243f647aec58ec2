#include "platform/foundation/SystemLog.h"

#include <sys/time.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "ObserverSlot.h"

namespace platform {
namespace {

std::mutex& logMutex() {
    static std::mutex* m = new std::mutex;
    return *m;
}

ObserverSlot& observerSlot() {
    static ObserverSlot* slot = new ObserverSlot;
    return *slot;
}

const char* processName() { return program_invocation_short_name; }

}  // namespace

void systemLog(const std::string& message) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    struct tm local;
    localtime_r(&now.tv_sec, &local);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);

    {
        std::lock_guard<std::mutex> lock(logMutex());
        // One fprintf per line so that lines of several threads never interleave.
        std::fprintf(stderr, "%s.%03ld %s[%ld] %s\n", stamp, static_cast<long>(now.tv_usec / 1000), processName(),
                     static_cast<long>(getpid()), message.c_str());
        std::fflush(stderr);
    }
    syslog(LOG_NOTICE, "%s", message.c_str());
    observerSlot().notify(message);
}

void setSystemLogObserver(std::function<void(const std::string&)> observer) { observerSlot().set(std::move(observer)); }

}  // namespace platform
