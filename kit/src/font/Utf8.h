#pragma once

#include <Poco/UTF8Encoding.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kit::font {

// Code points of UTF-8 text; a byte that starts no valid sequence stands for itself.
inline std::vector<std::uint32_t> codePoints(const std::string& text) {
    static const Poco::UTF8Encoding utf8;
    std::vector<std::uint32_t> out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const int length = utf8.sequenceLength(s + i, static_cast<int>(n - i));
        const int cp = length > 0 ? utf8.queryConvert(s + i, length) : -1;
        if (cp < 0) {
            out.push_back(s[i]);
            ++i;
            continue;
        }
        out.push_back(static_cast<std::uint32_t>(cp));
        i += static_cast<std::size_t>(length);
    }
    return out;
}

}  // namespace kit::font
