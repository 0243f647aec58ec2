// Child processes of the screen saver's benchmarks and what /proc tells about them.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace bench {

struct Child {
    pid_t pid = -1;
    int out = -1;  // its stdout
};

// Starts argv with its stdout on a pipe and its stderr on /dev/null, or with both on the pipe.
Child spawn(const std::vector<std::string>& argv, bool withStderr = false);

// Ends the child (SIGTERM, then SIGKILL) and waits for its web processes to go too.
void stop(Child& c);

// The process and all its descendants, the process first.
std::vector<pid_t> tree(pid_t root);

long long cpuTicks(pid_t pid);
long rssKb(pid_t pid);
std::string commandName(pid_t pid);  // /proc/PID/comm, at most 15 characters

}  // namespace bench
