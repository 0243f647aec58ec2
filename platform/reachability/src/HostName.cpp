#include "HostName.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace platform::reachability_detail {
namespace {

bool isLabelChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

bool isValidHostName(const std::string& name) {
    if (name.empty()) return false;
    unsigned char scratch[sizeof(in6_addr)];
    if (inet_pton(AF_INET6, name.c_str(), scratch) == 1) return true;
    std::string n = name;
    if (n.back() == '.') n.pop_back();
    if (n.empty() || n.size() > 253) return false;
    size_t start = 0;
    while (start <= n.size()) {
        size_t end = n.find('.', start);
        if (end == std::string::npos) end = n.size();
        size_t len = end - start;
        if (len == 0 || len > 63) return false;
        if (n[start] == '-' || n[end - 1] == '-') return false;
        for (size_t i = start; i < end; ++i)
            if (!isLabelChar(n[i])) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace platform::reachability_detail
