#include "SystemLogLines.h"

#include <sstream>

namespace testsupport {

std::vector<std::string> systemLogMessages(const std::string& text) {
    std::vector<std::string> messages;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t close = line.find("] ");
        if (line.size() > 24 && line[4] == '-' && line[10] == ' ' && close != std::string::npos) {
            messages.push_back(line.substr(close + 2));
        }
    }
    return messages;
}

}  // namespace testsupport
