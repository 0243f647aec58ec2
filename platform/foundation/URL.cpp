#include "platform/foundation/URL.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace platform {
namespace {

bool isUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool isSubDelimiter(unsigned char c)
{
    return std::strchr("!$&'()*+,;=", c) != nullptr && c != '\0';
}

bool isHex(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// What a URL may hold anywhere: unreserved, reserved and '%' starting an escape.
bool isValidURLText(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (i + 2 >= text.size() || !isHex(static_cast<unsigned char>(text[i + 1])) ||
                !isHex(static_cast<unsigned char>(text[i + 2])))
                return false;
            i += 2;
            continue;
        }
        if (isUnreserved(c) || isSubDelimiter(c) || std::strchr(":/?#[]@", c) != nullptr)
            continue;
        return false;
    }
    return true;
}

struct Parts {
    std::string scheme;
    std::string authority;
    std::string path;
    std::string query;
    std::string fragment;
};

Parts split(const std::string& text)
{
    Parts parts;
    size_t pos = 0;
    const size_t colon = text.find(':');
    if (colon != std::string::npos && colon > 0) {
        bool schemeLike = std::isalpha(static_cast<unsigned char>(text[0])) != 0;
        for (size_t i = 1; i < colon && schemeLike; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            schemeLike = std::isalnum(c) || c == '+' || c == '-' || c == '.';
        }
        if (schemeLike) {
            parts.scheme = text.substr(0, colon);
            pos = colon + 1;
        }
    }
    if (text.compare(pos, 2, "//") == 0) {
        const size_t end = text.find_first_of("/?#", pos + 2);
        parts.authority = text.substr(pos + 2, end == std::string::npos ? std::string::npos : end - pos - 2);
        pos = end == std::string::npos ? text.size() : end;
    }
    const size_t hash = text.find('#', pos);
    const std::string beforeFragment = text.substr(pos, hash == std::string::npos ? std::string::npos : hash - pos);
    if (hash != std::string::npos)
        parts.fragment = text.substr(hash + 1);
    const size_t question = beforeFragment.find('?');
    parts.path = beforeFragment.substr(0, question);
    if (question != std::string::npos)
        parts.query = beforeFragment.substr(question + 1);
    return parts;
}

std::string hostAndPort(const std::string& authority)
{
    const size_t at = authority.rfind('@');
    return at == std::string::npos ? authority : authority.substr(at + 1);
}

} // namespace

std::string escapeURLPath(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c) || isSubDelimiter(c) || c == ':' || c == '@' || c == '/') {
            out += ch;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

URL::URL(std::string text) : text_(std::move(text)) {}

URL URL::fileURLWithPath(const std::string& path, bool isDirectory)
{
    std::string absolute = path;
    if (absolute.empty() || absolute[0] != '/') {
        char* cwd = getcwd(nullptr, 0);
        std::string base = cwd ? cwd : "/";
        free(cwd);
        if (base.empty() || base.back() != '/')
            base += '/';
        absolute = base + absolute;
    }
    if (isDirectory && absolute.back() != '/')
        absolute += '/';
    return URL("file://" + escapeURLPath(absolute));
}

std::optional<URL> URL::URLWithString(const std::string& text)
{
    if (!isValidURLText(text))
        return std::nullopt;
    return URL(text);
}

std::string URL::description() const
{
    return text_;
}

std::string URL::absoluteString() const
{
    return text_;
}

std::string URL::scheme() const
{
    return split(text_).scheme;
}

std::string URL::host() const
{
    std::string hp = hostAndPort(split(text_).authority);
    if (!hp.empty() && hp[0] == '[') {
        const size_t close = hp.find(']');
        return hp.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    return hp.substr(0, hp.find(':'));
}

int URL::port() const
{
    const std::string hp = hostAndPort(split(text_).authority);
    const size_t close = hp.rfind(']');
    const size_t colon = hp.find(':', close == std::string::npos ? 0 : close);
    if (colon == std::string::npos || colon + 1 >= hp.size())
        return -1;
    int port = 0;
    for (size_t i = colon + 1; i < hp.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(hp[i])) || port > 65535)
            return -1;
        port = port * 10 + (hp[i] - '0');
    }
    return port <= 65535 ? port : -1;
}

std::string URL::path() const
{
    return split(text_).path;
}

std::string URL::query() const
{
    return split(text_).query;
}

std::string URL::fragment() const
{
    return split(text_).fragment;
}

bool URL::isFileURL() const
{
    const std::string s = scheme();
    return s.size() == 4 && (s[0] | 0x20) == 'f' && (s[1] | 0x20) == 'i' && (s[2] | 0x20) == 'l' &&
           (s[3] | 0x20) == 'e';
}

URLRequest::URLRequest(URL url, int cachePolicy, double timeoutInterval)
    : url_(std::move(url)), cachePolicy_(cachePolicy), timeoutInterval_(timeoutInterval)
{
}

URLRequest URLRequest::requestWithURL(const URL& url, int cachePolicy, double timeoutInterval)
{
    return URLRequest(url, cachePolicy, timeoutInterval);
}

const URL& URLRequest::url() const
{
    return url_;
}

int URLRequest::cachePolicy() const
{
    return cachePolicy_;
}

double URLRequest::timeoutInterval() const
{
    return timeoutInterval_;
}

} // namespace platform
