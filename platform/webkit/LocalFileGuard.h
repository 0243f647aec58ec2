#pragma once

#include <string>

namespace platform {

// The web-process guard of local loads, shared by every web view of the process. Main thread.

// Installs the guard into the web processes to come: call before the first web view exists.
// False, with one log line, when its module is not beside the web view's library.
bool installLocalFileGuard();

// The absolute paths of files that some web view lets pages from elsewhere load; each allow
// holds until its forget.
void guardAllowFile(const std::string& path);
void guardForgetFile(const std::string& path);

// A page the web view itself loads from this path may load any file.
void guardAddLocalPage(const std::string& path);

}  // namespace platform
