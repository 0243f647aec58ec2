// without-proc PROGRAM [ARGUMENT...]
// Runs the program (same process) in a mount namespace of its own in which /proc is an empty
// read-only folder: a program there cannot tell its own executable's path. Needs root.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: without-proc PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    if (unshare(CLONE_NEWNS) != 0) {
        std::perror("without-proc: unshare (needs root)");
        return 125;
    }
    // The empty folder lies on the proc mount: made private first, it stays inside this namespace.
    if (mount(nullptr, "/proc", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "/proc", "tmpfs", MS_RDONLY, "size=4k") != 0) {
        std::perror("without-proc: mount");
        return 125;
    }
    execvp(argv[1], argv + 1);
    std::perror("without-proc: exec");
    return 127;
}
