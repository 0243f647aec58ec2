#pragma once

// Starting programs from tests: the one place that calls posix_spawn.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

struct SpawnOptions {
    // The child's whole environment; this process's when empty.
    std::vector<std::string> environment;
    // Entries added to the environment.
    std::vector<std::string> extraEnvironment;
    // Files that standard output and error go to (truncated); the same path takes both. Empty
    // keeps the stream, unless a descriptor is given.
    std::string outPath, errPath;
    int outFd = -1, errFd = -1;
};

// Starts argv[0] (looked up in PATH when it has no slash); -1 when it could not start.
pid_t spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// Waits for the child's end: its exit code, 128 + the signal that ended it, or -1 when it did
// not end in time (it is then killed).
int waitForExit(pid_t pid, std::chrono::milliseconds timeout = std::chrono::hours(1));

// Runs a program to its end, no shell: its exit code as waitForExit gives it, -1 when it could
// not start. With output, collects what it wrote (standard output, then error).
int runProgram(const std::vector<std::string>& argv, std::string* output = nullptr,
               std::chrono::milliseconds timeout = std::chrono::minutes(5));

// This process's environment.
std::vector<std::string> currentEnvironment();

}  // namespace testsupport
