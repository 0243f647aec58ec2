#pragma once

#include <functional>
#include <string>

namespace platform {

// Writes one line "YYYY-MM-DD HH:MM:SS.mmm process[pid] message" to stderr and the
// message to syslog. Callers pass finished text.
void systemLog(const std::string& message);

// Test hook: every message (without the time and process prefix) also goes to the observer.
// An empty function removes it.
void setSystemLogObserver(std::function<void(const std::string&)> observer);

}  // namespace platform
