#include "app/CloseSignals.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace kit::app {

namespace {

volatile std::sig_atomic_t closeFlag = 0;
struct sigaction abortBeforeKit {};

void onTerminationSignal(int) { closeFlag = 1; }

bool raisedByThisProcess(const siginfo_t* info) {
    const bool sent = info->si_code == SI_USER || info->si_code == SI_TKILL || info->si_code == SI_QUEUE;
    return sent && info->si_pid == getpid();
}

void onAbortSignal(int signal, siginfo_t* info, void*) {
    if (!info || !raisedByThisProcess(info)) {
        closeFlag = 1;
        return;
    }
    const bool ignoredBefore = !(abortBeforeKit.sa_flags & SA_SIGINFO) && abortBeforeKit.sa_handler == SIG_IGN;
    if (ignoredBefore) return;
    // Raised again under the earlier action, it arrives there as soon as this handler returns,
    // from the same place and with the same origin. abort() would otherwise go on to the
    // default action without a report, and raise() would just return.
    sigaction(signal, &abortBeforeKit, nullptr);
    raise(signal);
}

}  // namespace

void installCloseSignals() {
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGQUIT, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);

    struct sigaction abortAction {};
    abortAction.sa_sigaction = onAbortSignal;
    sigemptyset(&abortAction.sa_mask);
    abortAction.sa_flags = SA_SIGINFO | SA_RESTART;
    struct sigaction before {};
    sigaction(SIGABRT, &abortAction, &before);
    // A second run finds the kit's own handler, which must not become its own predecessor.
    if (!(before.sa_flags & SA_SIGINFO) || before.sa_sigaction != onAbortSignal) abortBeforeKit = before;
}

bool closeRequested() { return closeFlag != 0; }
void requestClose() { closeFlag = 1; }
void clearCloseRequest() { closeFlag = 0; }

}  // namespace kit::app
