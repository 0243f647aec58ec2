#include "CrashSignalHandler.h"

#include "UncaughtException.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace crashreport {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr std::size_t kTextSize = 1024;
constexpr std::size_t kStackSize = 64 * 1024;

char folderText[kTextSize];
char appText[256];
char versionText[64];
struct sigaction previous[kSignalCount];
bool installed = false;
void* alternateStack = nullptr;

// Small writers that need nothing but write(2).
void put(int fd, const char* text) {
    std::size_t length = std::strlen(text);
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n <= 0) return;
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

void putNumber(int fd, unsigned long long value, unsigned base) {
    char digits[32];
    int i = sizeof digits - 1;
    digits[i] = '\0';
    do {
        digits[--i] = "0123456789abcdef"[value % base];
        value /= base;
    } while (value && i > 0);
    put(fd, digits + i);
}

// Appends text to buffer at position, bounded by the buffer's size.
void append(char* buffer, std::size_t size, std::size_t& position, const char* text) {
    while (*text && position + 1 < size) buffer[position++] = *text++;
    buffer[position] = '\0';
}

void appendNumber(char* buffer, std::size_t size, std::size_t& position, unsigned long long value) {
    char digits[32];
    int i = sizeof digits - 1;
    digits[i] = '\0';
    do {
        digits[--i] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value && i > 0);
    append(buffer, size, position, digits + i);
}

const char* signalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        case SIGFPE:
            return "SIGFPE";
        case SIGABRT:
            return "SIGABRT";
        default:
            return "signal";
    }
}

void copyFile(int out, const char* path) {
    int in = open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) return;
    char buffer[4096];
    for (ssize_t n; (n = read(in, buffer, sizeof buffer)) > 0;) {
        ssize_t done = 0;
        while (done < n) {
            ssize_t w = write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w <= 0) break;
            done += w;
        }
    }
    close(in);
}

void writeReport(int signal, const siginfo_t* info) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);

    char path[kTextSize + 96];
    std::size_t position = 0;
    append(path, sizeof path, position, folderText);
    append(path, sizeof path, position, "/crash-");
    appendNumber(path, sizeof path, position, static_cast<unsigned long long>(now.tv_sec));
    append(path, sizeof path, position, "-");
    appendNumber(path, sizeof path, position, static_cast<unsigned long long>(getpid()));
    append(path, sizeof path, position, ".txt");

    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    put(fd, "application: ");
    put(fd, appText);
    put(fd, "\nversion: ");
    put(fd, versionText);
    put(fd, "\nsignal: ");
    putNumber(fd, static_cast<unsigned long long>(signal), 10);
    put(fd, " ");
    put(fd, signalName(signal));
    put(fd, "\nfault address: 0x");
    // Only a fault fills in si_addr; a sent or raised signal (abort()) has none.
    const bool fault = info && info->si_code > 0;
    putNumber(fd, reinterpret_cast<unsigned long long>(fault ? info->si_addr : nullptr), 16);
    put(fd, "\ntime: ");
    putNumber(fd, static_cast<unsigned long long>(now.tv_sec), 10);
    put(fd, "\npid: ");
    putNumber(fd, static_cast<unsigned long long>(getpid()), 10);
    put(fd, "\n");
    if (*uncaughtExceptionType()) {
        put(fd, "uncaught exception: ");
        put(fd, uncaughtExceptionType());
        put(fd, "\n");
        if (*uncaughtExceptionWhat()) {
            put(fd, "what(): ");
            put(fd, uncaughtExceptionWhat());
            put(fd, "\n");
        }
    }
    put(fd, "backtrace:\n");
    void* frames[128];
    const int count = backtrace(frames, 128);
    for (int i = 0; i < count; ++i) {
        put(fd, "  0x");
        putNumber(fd, reinterpret_cast<unsigned long long>(frames[i]), 16);
        put(fd, "\n");
    }
    put(fd, "memory map:\n");
    copyFile(fd, "/proc/self/maps");
    close(fd);
}

void onCrash(int signal, siginfo_t* info, void*) {
    writeReport(signal, info);
    // SA_RESETHAND restored the default action: the signal now ends the process.
    raise(signal);
}

}  // namespace

bool prepare(const char* folder, const char* appName, const char* version) {
    if (std::strlen(folder) >= kTextSize || std::strlen(appName) >= sizeof appText ||
        std::strlen(version) >= sizeof versionText)
        return false;
    std::strcpy(folderText, folder);
    std::strcpy(appText, appName);
    std::strcpy(versionText, version);
    // backtrace() loads its unwinder on first use, which must not happen in the handler.
    void* frame[1];
    backtrace(frame, 1);
    return true;
}

void install() {
    if (installed) return;
    if (!alternateStack) alternateStack = std::malloc(kStackSize);
    if (alternateStack) {
        stack_t stack{};
        stack.ss_sp = alternateStack;
        stack.ss_size = kStackSize;
        sigaltstack(&stack, nullptr);
    }
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &action, &previous[i]);
    installTerminateHandler();
    installed = true;
}

void uninstall() {
    if (!installed) return;
    for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &previous[i], nullptr);
    uninstallTerminateHandler();
    installed = false;
}

}  // namespace crashreport
