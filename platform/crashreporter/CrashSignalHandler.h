#pragma once

// The part of the reporter that runs inside the crash signal handler: fixed
// buffers filled in beforehand, and only async-signal-safe calls.
namespace crashreport {

// Copies what a report needs; false when the texts do not fit.
bool prepare(const char* folder, const char* appName, const char* version);
void install();
void uninstall();

}  // namespace crashreport
