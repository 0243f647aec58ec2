// Preloaded (LD_PRELOAD) into a program on the kit, this makes the program crash from its own
// main thread, in the frame after it receives SIGUSR1, the way ORVELLUM_TEST_CRASH says:
// "abort" calls abort(), "raise" raises SIGABRT, "throw" lets a std::runtime_error go uncaught.
// The program itself carries no such hook.
#include <GLFW/glfw3.h>
#include <dlfcn.h>
#include <signal.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

volatile std::sig_atomic_t crashAsked = 0;

void onUsr1(int) { crashAsked = 1; }

__attribute__((constructor)) void listenForTheSignal() {
    struct sigaction action {};
    action.sa_handler = onUsr1;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
}

void crash() {
    const char* how = std::getenv("ORVELLUM_TEST_CRASH");
    if (!how) return;
    if (std::strcmp(how, "abort") == 0) std::abort();
    if (std::strcmp(how, "raise") == 0) raise(SIGABRT);
    if (std::strcmp(how, "throw") == 0) throw std::runtime_error("the logo went missing on purpose");
}

}  // namespace

// The kit presents every frame through here, on the main thread.
extern "C" void glfwSwapBuffers(GLFWwindow* window) {
    using SwapBuffers = void (*)(GLFWwindow*);
    static const auto real = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "glfwSwapBuffers"));
    real(window);
    if (crashAsked) {
        crashAsked = 0;
        crash();
    }
}
