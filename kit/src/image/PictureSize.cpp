#include "image/PictureSize.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace kit::image {

namespace {

unsigned le16(const unsigned char* p) { return static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8); }

}  // namespace

std::optional<PictureSize> gifSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[13];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
    if (std::memcmp(header, "GIF", 3) != 0) return std::nullopt;
    PictureSize size{le16(header + 6), le16(header + 8)};
    if (header[10] & 0x80) in.ignore(3 * (1 << ((header[10] & 0x07) + 1)));

    // Skip extension blocks up to the first image descriptor.
    for (;;) {
        int introducer = in.get();
        if (introducer == 0x21) {
            in.get();  // label
            for (int length = in.get(); length > 0; length = in.get()) in.ignore(length);
            if (!in) break;
        } else if (introducer == 0x2C) {
            unsigned char descriptor[8];
            if (!in.read(reinterpret_cast<char*>(descriptor), sizeof descriptor)) break;
            size.width = std::max<std::uint64_t>(size.width, le16(descriptor + 4));
            size.height = std::max<std::uint64_t>(size.height, le16(descriptor + 6));
            break;
        } else {
            break;
        }
    }
    return size;
}

}  // namespace kit::image
