#pragma once

// The messages of system log lines ("YYYY-MM-DD HH:MM:SS.mmm name[pid] message"), in order;
// other lines (a library's own warnings, say) are left out.

#include <string>
#include <vector>

namespace testsupport {

std::vector<std::string> systemLogMessages(const std::string& text);

}  // namespace testsupport
