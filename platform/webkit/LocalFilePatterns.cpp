// The web view's allowlist matches the text of the address a page asks for, escapes and all,
// so a file is allowed in each spelling that names it.

#include <cstdio>
#include <cstring>

#include "platform/foundation/SystemLog.h"
#include "platform/foundation/URL.h"
#include "LocalFilePatterns.h"

namespace platform {
namespace {

// Characters that an address may hold as they are or percent-escaped, with the same meaning
// to the page; every other character has one spelling once the engine has read the address.
bool hasTwoSpellings(unsigned char c) { return c != '\0' && std::strchr("!$&'()*+,;=:@[]^|", c) != nullptr; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string escaped(unsigned char c) {
    char text[4];
    std::snprintf(text, sizeof text, "%%%02X", c);
    return text;
}

// More combinations than this allow the two uniform spellings only.
constexpr size_t maxPatterns = 256;

}  // namespace

std::vector<std::string> localFilePatterns(const std::string& path) {
    const std::string scheme = "file://";
    const std::string url = URL::fileURLWithPath(path, false).absoluteString().substr(scheme.size());
    // Each piece of the path with its spellings: the one the file URL has first.
    std::vector<std::vector<std::string>> pieces{{scheme}};
    size_t combinations = 1;
    for (size_t i = 0; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (c == '%' && i + 2 < url.size() && hexValue(url[i + 1]) >= 0 && hexValue(url[i + 2]) >= 0) {
            const auto decoded = static_cast<unsigned char>(hexValue(url[i + 1]) * 16 + hexValue(url[i + 2]));
            std::vector<std::string> spellings{escaped(decoded)};
            if (hasTwoSpellings(decoded)) spellings.push_back(std::string(1, static_cast<char>(decoded)));
            pieces.push_back(spellings);
            i += 2;
        } else if (hasTwoSpellings(c)) {
            pieces.push_back({std::string(1, static_cast<char>(c)), escaped(c)});
        } else {
            pieces.push_back({std::string(1, static_cast<char>(c))});
            continue;
        }
        if (pieces.back().size() > 1) combinations = combinations > maxPatterns ? combinations : combinations * 2;
    }
    std::vector<std::string> patterns;
    if (combinations > maxPatterns) {
        systemLog("WebView: " + path +
                  " has too many characters with two spellings in an address; pages may "
                  "display it by its file URL, or with all of them escaped or none");
        // As the file URL spells it, every such character escaped, and none.
        for (int uniform = 0; uniform < 3; ++uniform) {
            std::string text;
            for (const auto& spellings : pieces) {
                if (uniform == 0 || spellings.size() == 1)
                    text += spellings[0];
                else
                    text += (spellings[0][0] == '%') == (uniform == 1) ? spellings[0] : spellings[1];
            }
            patterns.push_back(text);
        }
        return patterns;
    }
    patterns.push_back("");
    for (const auto& spellings : pieces) {
        std::vector<std::string> next;
        for (const std::string& head : patterns)
            for (const std::string& spelling : spellings) next.push_back(head + spelling);
        patterns.swap(next);
    }
    return patterns;
}

}  // namespace platform
