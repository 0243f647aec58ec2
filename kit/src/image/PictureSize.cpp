#include "image/PictureSize.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

namespace kit::image {

namespace {

unsigned le16(const unsigned char* p) { return static_cast<unsigned>(p[0]) | (static_cast<unsigned>(p[1]) << 8); }
unsigned be16(const unsigned char* p) { return static_cast<unsigned>(p[0]) << 8 | static_cast<unsigned>(p[1]); }

void skipColourTable(std::ifstream& in, unsigned flags) {
    if (flags & 0x80) in.ignore(3 * (1 << ((flags & 0x07) + 1)));
}

void skipSubBlocks(std::ifstream& in) {
    for (int length = in.get(); length > 0; length = in.get()) in.ignore(length);
}

// The bytes of a run of GIF sub-blocks, one at a time; -1 at the run's end or the file's.
class SubBlocks {
public:
    explicit SubBlocks(std::ifstream& in) : in_(in) {}
    int next() {
        while (left_ == 0) {
            if (ended_) return -1;
            const int length = in_.get();
            if (length <= 0) {
                ended_ = true;
                return -1;
            }
            left_ = length;
        }
        --left_;
        return in_.get();
    }
    void skipRest() {
        if (!ended_) in_.ignore(left_), skipSubBlocks(in_);
        ended_ = true;
    }

private:
    std::ifstream& in_;
    int left_ = 0;
    bool ended_ = false;
};

// How many pixels an LZW stream decodes to, counted up to `enough`: only the lengths of the
// table's strings are kept. The count stops at the end code, a code that is no entry yet, or the
// data's end, as the library's decoder does.
std::uint64_t lzwPixels(SubBlocks& data, int minimum, std::uint64_t enough) {
    if (minimum < 1 || minimum > 11) return 0;
    const unsigned clear = 1u << minimum, end = clear + 1;
    std::vector<std::uint32_t> lengths(4096, 1);
    unsigned next = end + 1, size = minimum + 1, bits = 0, have = 0;
    int previous = -1;
    std::uint64_t pixels = 0;
    while (pixels < enough) {
        while (have < size) {
            const int byte = data.next();
            if (byte < 0) return pixels;
            bits |= static_cast<unsigned>(byte) << have;
            have += 8;
        }
        const unsigned code = bits & ((1u << size) - 1);
        bits >>= size, have -= size;
        if (code == clear) {
            next = end + 1, size = minimum + 1, previous = -1;
            continue;
        }
        if (code == end || code > next || (code == next && previous < 0) || (previous < 0 && code > clear))
            return pixels;
        if (previous >= 0 && next < 4096) {
            lengths[next] = lengths[previous] + 1;
            if (++next == 1u << size && size < 12) ++size;
        }
        pixels += lengths[code];
        previous = static_cast<int>(code);
    }
    return pixels;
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
    bool first = true;
    while (in) {
        const int introducer = in.get();
        if (introducer == 0x21) {
            if (in.get() == 0xFE) ++layout.comments;
            skipSubBlocks(in);
        } else if (introducer == 0x2C) {
            unsigned char descriptor[9];
            if (!in.read(reinterpret_cast<char*>(descriptor), sizeof descriptor)) break;
            const std::uint64_t width = le16(descriptor + 4), height = le16(descriptor + 6);
            layout.largest.width = std::max(layout.largest.width, width);
            layout.largest.height = std::max(layout.largest.height, height);
            skipColourTable(in, descriptor[8]);
            const int minimum = in.get();
            SubBlocks data(in);
            // The library shows the first frame; where its data stops short, it makes up the rest.
            if (first) layout.firstFrameWhole = lzwPixels(data, minimum, width * height) >= width * height;
            data.skipRest();
            first = false;
        } else {
            break;  // the trailer, or damage that the decoder will find
        }
        ++layout.notes;
    }
    return layout;
}

std::optional<JpegLayout> jpegLayout(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::streambuf& in = *file.rdbuf();
    if (in.sbumpc() != 0xFF || in.sbumpc() != 0xD8) return std::nullopt;
    JpegLayout layout;
    bool framed = false;
    int marker = in.sbumpc();
    for (;;) {
        // Markers may be padded with any number of 0xFF bytes.
        if (marker != 0xFF) return framed ? std::optional<JpegLayout>(layout) : std::nullopt;
        while ((marker = in.sbumpc()) == 0xFF) {}
        if (marker < 0 || marker == 0xD9) break;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            marker = in.sbumpc();
            continue;
        }
        unsigned char length[2];
        if (in.sgetn(reinterpret_cast<char*>(length), 2) != 2 || be16(length) < 2) break;
        std::vector<unsigned char> segment(be16(length) - 2);
        if (in.sgetn(reinterpret_cast<char*>(segment.data()), static_cast<std::streamsize>(segment.size())) !=
            static_cast<std::streamsize>(segment.size()))
            break;
        if (marker == 0xFE || (marker >= 0xE0 && marker <= 0xEF)) ++layout.notes;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && !framed && segment.size() >= 6) {
            framed = true;
            layout.size = {be16(&segment[3]), be16(&segment[1])};
            const unsigned components = segment[5];
            if (segment.size() < 6 + 3 * components) return std::nullopt;
            unsigned hMax = 1, vMax = 1;
            for (unsigned i = 0; i < components; ++i) {
                hMax = std::max(hMax, static_cast<unsigned>(segment[7 + 3 * i] >> 4));
                vMax = std::max(vMax, static_cast<unsigned>(segment[7 + 3 * i] & 15));
            }
            const std::uint64_t mcuColumns = (layout.size.width + 8 * hMax - 1) / (8 * hMax);
            const std::uint64_t mcuRows = (layout.size.height + 8 * vMax - 1) / (8 * vMax);
            for (unsigned i = 0; i < components; ++i) {
                const unsigned h = std::max(1u, static_cast<unsigned>(segment[7 + 3 * i] >> 4));
                const unsigned v = std::max(1u, static_cast<unsigned>(segment[7 + 3 * i] & 15));
                layout.coefficientBytes += mcuColumns * h * mcuRows * v * 64 * 2;
            }
            layout.sequential = marker == 0xC0 || marker == 0xC1 || marker == 0xC9;
        }
        if (marker == 0xDA) {
            if (!framed) return std::nullopt;
            ++layout.scans;
            // Entropy-coded data runs to the next marker that is not a restart or a stuffed zero.
            int byte = in.sbumpc();
            for (;;) {
                while (byte >= 0 && byte != 0xFF) byte = in.sbumpc();
                if (byte < 0) break;
                int after = in.sbumpc();
                while (after == 0xFF) after = in.sbumpc();
                if (after != 0 && !(after >= 0xD0 && after <= 0xD7)) {
                    in.sungetc();
                    break;
                }
                byte = in.sbumpc();
            }
            if (byte < 0) break;
            marker = 0xFF;
            continue;
        }
        marker = in.sbumpc();
    }
    if (!framed) return std::nullopt;
    return layout;
}

}  // namespace kit::image
