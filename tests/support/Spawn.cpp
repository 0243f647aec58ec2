#include "Spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "ChildProcess.h"

extern char** environ;

namespace testsupport {

namespace {

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    return env;
}

pid_t spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int flags = O_WRONLY | O_CREAT | O_TRUNC;
    if (options.outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.outFd, 1);
    else if (!options.outPath.empty())
        posix_spawn_file_actions_addopen(&actions, 1, options.outPath.c_str(), flags, 0644);
    if (options.errFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.errFd, 2);
    else if (!options.errPath.empty() && options.errPath == options.outPath)
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else if (!options.errPath.empty())
        posix_spawn_file_actions_addopen(&actions, 2, options.errPath.c_str(), flags, 0644);
    std::vector<std::string> args = argv;
    std::vector<std::string> env = options.environment.empty() ? currentEnvironment() : options.environment;
    env.insert(env.end(), options.extraEnvironment.begin(), options.extraEnvironment.end());
    auto argp = pointers(args);
    auto envp = pointers(env);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int waitForExit(pid_t pid, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int runProgram(const std::vector<std::string>& argv, std::string* output, std::chrono::milliseconds timeout) {
    if (!output) {
        const pid_t pid = spawn(argv);
        return pid > 0 ? waitForExit(pid, timeout) : -1;
    }
    ChildProcess child(argv);
    if (child.pid() <= 0) return -1;
    const int status = child.wait(timeout);
    output->clear();
    for (const auto& line : child.lines()) *output += line + "\n";
    *output += child.errors();
    if (status < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace testsupport
