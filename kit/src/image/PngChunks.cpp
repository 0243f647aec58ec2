#include "image/PngChunks.h"

#include <cstdint>
#include <fstream>

namespace kit::image {

bool pngChunksInside(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.seekg(0, std::ios::end)) return false;
    const std::uint64_t size = static_cast<std::uint64_t>(in.tellg());
    std::uint64_t at = 8;  // past the signature
    unsigned char head[8];
    while (at + sizeof head <= size) {
        in.seekg(static_cast<std::streamoff>(at));
        if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
        const std::uint64_t length = std::uint64_t{head[0]} << 24 | head[1] << 16 | head[2] << 8 | head[3];
        if (length > 0x7fffffff || at + 12 + length > size) return false;
        if (head[4] == 'I' && head[5] == 'E' && head[6] == 'N' && head[7] == 'D') return true;
        at += 12 + length;
    }
    return true;  // what is missing at the end, the decoder finds
}

}  // namespace kit::image
