#include "platform/foundation/URL.h"

#include <glib.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "AbsolutePath.h"

namespace platform {
namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool isSubDelimiter(unsigned char c) { return std::strchr("!$&'()*+,;=", c) != nullptr && c != '\0'; }

bool isHex(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// What a URL may hold anywhere: unreserved, reserved and '%' starting an escape. GLib's own check
// lets blanks, quotes and non-ASCII bytes through, which an address given as text may not hold.
bool isValidURLText(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (i + 2 >= text.size() || !isHex(static_cast<unsigned char>(text[i + 1])) ||
                !isHex(static_cast<unsigned char>(text[i + 2])))
                return false;
            i += 2;
            continue;
        }
        if (isUnreserved(c) || isSubDelimiter(c) || std::strchr(":/?#[]@", c) != nullptr) continue;
        return false;
    }
    return true;
}

struct Parts {
    std::string scheme;
    std::string host;
    int port = -1;
    std::string path;
    std::string query;
    std::string fragment;
};

std::string take(gchar* text) {
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// The pieces as written, escapes kept; a reference without a scheme has its path and the rest.
Parts split(const std::string& text) {
    gchar *scheme = nullptr, *host = nullptr, *path = nullptr, *query = nullptr, *fragment = nullptr;
    Parts parts;
    const auto flags = static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_NON_DNS);
    if (!g_uri_split(text.c_str(), flags, &scheme, nullptr, &host, &parts.port, &path, &query, &fragment, nullptr))
        return Parts{};
    parts.scheme = take(scheme);
    parts.host = take(host);
    parts.path = take(path);
    parts.query = take(query);
    parts.fragment = take(fragment);
    return parts;
}

}  // namespace

std::string escapeURLPath(const std::string& path) {
    // Sub-delimiters, ':', '@' and '/' stay as they are; all else but the unreserved is escaped.
    return take(g_uri_escape_string(path.c_str(), "!$&'()*+,;=:@/", FALSE));
}

URL::URL(std::string text) : text_(std::move(text)) {}

URL URL::fileURLWithPath(const std::string& path, bool isDirectory) {
    std::string absolute = absolutePath(path);
    if (isDirectory && absolute.back() != '/') absolute += '/';
    return URL("file://" + escapeURLPath(absolute));
}

std::optional<URL> URL::URLWithString(const std::string& text) {
    if (!isValidURLText(text)) return std::nullopt;
    return URL(text);
}

std::string URL::description() const { return text_; }

std::string URL::absoluteString() const { return text_; }

std::string URL::scheme() const { return split(text_).scheme; }

std::string URL::host() const { return split(text_).host; }

int URL::port() const { return split(text_).port; }

std::string URL::path() const { return split(text_).path; }

std::string URL::query() const { return split(text_).query; }

std::string URL::fragment() const { return split(text_).fragment; }

bool URL::isFileURL() const { return g_ascii_strcasecmp(scheme().c_str(), "file") == 0; }

URLRequest::URLRequest(URL url, int cachePolicy, double timeoutInterval)
    : url_(std::move(url)), cachePolicy_(cachePolicy), timeoutInterval_(timeoutInterval) {}

URLRequest URLRequest::requestWithURL(const URL& url, int cachePolicy, double timeoutInterval) {
    return URLRequest(url, cachePolicy, timeoutInterval);
}

const URL& URLRequest::url() const { return url_; }

int URLRequest::cachePolicy() const { return cachePolicy_; }

double URLRequest::timeoutInterval() const { return timeoutInterval_; }

}  // namespace platform
