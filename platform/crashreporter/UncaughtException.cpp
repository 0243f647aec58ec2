#include "UncaughtException.h"

#include <cxxabi.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <typeinfo>

namespace crashreport {

namespace {

char typeText[256];
char whatText[1024];
std::terminate_handler previous = nullptr;
bool installed = false;

void copyText(char* to, std::size_t size, const char* from) {
    std::strncpy(to, from, size - 1);
    to[size - 1] = '\0';
}

[[noreturn]] void onTerminate() {
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
        // Demangling allocates; when that fails the mangled name still tells the type.
        int status = -1;
        char* readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        copyText(typeText, sizeof typeText, status == 0 && readable ? readable : type->name());
        std::free(readable);
        try {
            throw;
        } catch (const std::exception& e) {
            copyText(whatText, sizeof whatText, e.what());
        } catch (...) {}
    }
    // The runtime's own handler still says on stderr what was thrown, then aborts.
    if (previous) previous();
    std::abort();
}

}  // namespace

void installTerminateHandler() {
    if (installed) return;
    previous = std::set_terminate(onTerminate);
    installed = true;
}

void uninstallTerminateHandler() {
    if (!installed) return;
    std::set_terminate(previous);
    installed = false;
}

const char* uncaughtExceptionType() { return typeText; }
const char* uncaughtExceptionWhat() { return whatText; }

}  // namespace crashreport
