#include "image/PictureSize.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace kit::image {

namespace {

unsigned le16(const unsigned char* p) { return static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8); }

void skipColourTable(std::ifstream& in, unsigned flags) {
    if (flags & 0x80) in.ignore(3 * (1 << ((flags & 0x07) + 1)));
}

void skipSubBlocks(std::ifstream& in) {
    for (int length = in.get(); length > 0; length = in.get()) in.ignore(length);
}

}  // namespace

std::optional<GifLayout> gifLayout(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[13];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
    if (std::memcmp(header, "GIF", 3) != 0) return std::nullopt;
    GifLayout layout{{le16(header + 6), le16(header + 8)}, 0};
    skipColourTable(in, header[10]);

    // The whole file, as the library walks it before it decodes the first frame.
    while (in) {
        const int introducer = in.get();
        if (introducer == 0x21) {
            in.get();  // label
            skipSubBlocks(in);
        } else if (introducer == 0x2C) {
            unsigned char descriptor[9];
            if (!in.read(reinterpret_cast<char*>(descriptor), sizeof descriptor)) break;
            layout.largest.width = std::max<std::uint64_t>(layout.largest.width, le16(descriptor + 4));
            layout.largest.height = std::max<std::uint64_t>(layout.largest.height, le16(descriptor + 6));
            skipColourTable(in, descriptor[8]);
            in.get();  // the LZW code size
            skipSubBlocks(in);
        } else {
            break;  // the trailer, or damage that the decoder will find
        }
        ++layout.notes;
    }
    return layout;
}

}  // namespace kit::image
