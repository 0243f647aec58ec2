#pragma once

// An uncaught exception ends in std::terminate and then abort(): a terminate
// handler keeps the exception's type and what() in fixed buffers, where the
// SIGABRT report can read them without allocating.
namespace crashreport {

void installTerminateHandler();
void uninstallTerminateHandler();

// Empty until an uncaught exception came through; then its demangled type and,
// for a std::exception, its what() (empty otherwise).
const char* uncaughtExceptionType();
const char* uncaughtExceptionWhat();

}  // namespace crashreport
