#pragma once

#include <optional>
#include <string>

namespace platform {

class URL {
public:
    // "file://" + the absolute path with what a URL path may not hold percent-escaped
    // (blank as %20, also %, ?, #, controls and non-ASCII bytes); a directory gets a trailing slash.
    // A relative path is taken from the current directory.
    static URL fileURLWithPath(const std::string& path, bool isDirectory);
    // nullopt when the text is no valid URL (characters a URL may not hold, a bad % escape).
    static std::optional<URL> URLWithString(const std::string& text);

    // Both give the whole address.
    std::string description() const;
    std::string absoluteString() const;

    std::string scheme() const;
    std::string host() const;
    int port() const;  // -1 when absent
    // The path as written, percent escapes kept.
    std::string path() const;
    std::string query() const;
    std::string fragment() const;
    bool isFileURL() const;

private:
    explicit URL(std::string text);
    std::string text_;
};

// Percent-escapes a file path for a URL path.
std::string escapeURLPath(const std::string& path);

enum URLRequestCachePolicy : int {
    URLRequestUseProtocolCachePolicy = 0,
    URLRequestReloadIgnoringLocalCacheData = 1,
};

class URLRequest {
public:
    static URLRequest requestWithURL(const URL& url, int cachePolicy, double timeoutInterval);

    const URL& url() const;
    int cachePolicy() const;
    double timeoutInterval() const;

private:
    URLRequest(URL url, int cachePolicy, double timeoutInterval);
    URL url_;
    int cachePolicy_;
    double timeoutInterval_;
};

}  // namespace platform
