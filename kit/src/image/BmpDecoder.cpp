#include "image/BmpDecoder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <vector>

#include "image/DecodeBudget.h"

namespace kit::image {

namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;
constexpr std::size_t kFileHeader = 14;

std::uint32_t le(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// One colour mask: its bits must be contiguous; a channel of any width is scaled to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t max = 0;

    bool set(std::uint32_t m) {
        mask = m;
        if (!m) return true;
        while (!(m >> shift & 1)) ++shift;
        const std::uint64_t run = m >> shift;
        if (run & (run + 1)) return false;  // a hole in the mask
        max = run;
        return true;
    }
    unsigned char of(std::uint32_t pixel) const {
        const std::uint64_t v = (pixel & mask) >> shift;
        return static_cast<unsigned char>(max == 255 ? v : (v * 255 + max / 2) / max);
    }
};

struct Header {
    std::int64_t width = 0, height = 0;
    bool topDown = false;
    unsigned bits = 0;
    std::uint32_t compression = 0, pixelsAt = 0, colours = 0;
    std::size_t paletteAt = 0, paletteEntry = 4;
    std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
};

bool readHeader(const unsigned char* head, std::size_t length, Header& h) {
    if (length < kFileHeader + 16 || head[0] != 'B' || head[1] != 'M') return false;
    h.pixelsAt = le(head + 10, 4);
    const std::uint32_t info = le(head + 14, 4);
    if (info == 12) {  // OS/2 1.x: 16-bit sides, palette entries of three bytes
        h.width = le(head + 18, 2);
        h.height = le(head + 20, 2);
        h.bits = le(head + 24, 2);
        h.paletteEntry = 3;
        h.paletteAt = kFileHeader + info;
        return true;
    }
    if (info != 40 && info != 52 && info != 56 && info != 108 && info != 124) return false;
    if (length < kFileHeader + info) return false;
    h.width = static_cast<std::int32_t>(le(head + 18, 4));
    h.height = static_cast<std::int32_t>(le(head + 22, 4));
    h.bits = le(head + 28, 2);
    h.compression = le(head + 30, 4);
    h.colours = le(head + 46, 4);
    h.paletteAt = kFileHeader + info;
    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
        // The classic header keeps the masks after itself, the later ones inside.
        const int count = h.compression == kAlphaBitFields || info >= 56 ? 4 : 3;
        if (info == 40) h.paletteAt += 4 * count;
        if (length < kFileHeader + 40 + 4 * count) return false;
        for (int i = 0; i < count; ++i) h.masks[i] = le(head + 54 + 4 * i, 4);
    }
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    return true;
}

bool supported(const Header& h) {
    switch (h.compression) {
        case kRgb:
            return h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32;
        case kRle8:
            return h.bits == 8 && !h.topDown;
        case kRle4:
            return h.bits == 4 && !h.topDown;
        case kBitFields:
        case kAlphaBitFields:
            return h.bits == 16 || h.bits == 32;
    }
    return false;  // BI_JPEG, BI_PNG and the rest
}

// The masks as given, or the fixed ones of BI_RGB; each must be contiguous, none may overlap, and
// red, green and blue must be there.
bool channelsOf(const Header& h, Channel (&c)[4]) {
    std::uint32_t masks[4] = {h.masks[0], h.masks[1], h.masks[2], h.masks[3]};
    if (h.compression == kRgb && h.bits == 16) masks[0] = 0x7c00, masks[1] = 0x03e0, masks[2] = 0x001f, masks[3] = 0;
    if (h.compression == kRgb && h.bits == 32)
        masks[0] = 0xff0000, masks[1] = 0xff00, masks[2] = 0xff, masks[3] = 0xff000000;
    const std::uint32_t room = h.bits == 16 ? 0xffffu : 0xffffffffu;
    std::uint32_t seen = 0;
    for (int i = 0; i < 4; ++i) {
        if ((i < 3 && !masks[i]) || (masks[i] & ~room) || (masks[i] & seen) || !c[i].set(masks[i])) return false;
        seen |= masks[i];
    }
    return true;
}

using Palette = std::array<std::array<unsigned char, 3>, 256>;

// RLE rows run bottom-up; a run past the row's end is cut, and skipped pixels stay black. The
// data must reach its end-of-picture mark or the last row.
bool decodeRle(std::ifstream& in, const Header& h, const Palette& palette, ofPixels& out) {
    std::int64_t x = 0, y = 0;
    auto put = [&](unsigned index) {
        if (x < h.width && y < h.height) {
            unsigned char* p = out.at(static_cast<int>(x), static_cast<int>(h.height - 1 - y));
            p[0] = palette[index][0], p[1] = palette[index][1], p[2] = palette[index][2];
        }
        ++x;
    };
    const bool nibbles = h.compression == kRle4;
    while (y < h.height) {
        const int count = in.get(), value = in.get();
        if (value < 0) return false;
        if (count > 0) {
            // What runs past the row costs nothing: a file of such runs must not take minutes.
            const int inside = static_cast<int>(std::clamp<std::int64_t>(h.width - x, 0, count));
            for (int i = 0; i < inside; ++i) put(nibbles ? (i % 2 ? value & 15 : value >> 4) : value);
            x += count - inside;
        } else if (value == 0) {
            x = 0, ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            const int dx = in.get(), dy = in.get();
            if (dy < 0) return false;
            x += dx, y += dy;
        } else {
            const int bytes = nibbles ? (value + 1) / 2 : value;
            for (int i = 0, b = 0; i < value; ++i) {
                if (!nibbles || i % 2 == 0) b = in.get();
                if (b < 0) return false;
                put(nibbles ? (i % 2 ? b & 15 : b >> 4) : b);
            }
            if (bytes % 2 && in.get() < 0) return false;  // runs keep to 16-bit words
        }
    }
    return true;
}

void convertRow(const unsigned char* row, const Header& h, const Palette& palette, const Channel (&c)[4],
                unsigned char* dst, int channels, bool& anyAlpha) {
    for (std::int64_t x = 0; x < h.width; ++x, dst += channels) {
        if (h.bits <= 8) {
            const std::int64_t bit = x * h.bits;
            const unsigned index = row[bit / 8] >> (8 - h.bits - bit % 8) & ((1u << h.bits) - 1);
            dst[0] = palette[index][0], dst[1] = palette[index][1], dst[2] = palette[index][2];
        } else if (h.bits == 24) {
            const unsigned char* p = row + x * 3;
            dst[0] = p[2], dst[1] = p[1], dst[2] = p[0];
        } else {
            const std::uint32_t pixel = le(row + x * (h.bits / 8), static_cast<int>(h.bits / 8));
            dst[0] = c[0].of(pixel), dst[1] = c[1].of(pixel), dst[2] = c[2].of(pixel);
            if (channels == 4) {
                dst[3] = c[3].mask ? c[3].of(pixel) : 255;
                anyAlpha = anyAlpha || dst[3];
            }
        }
    }
}

}  // namespace

bool decodeBmp(const std::string& path, ofPixels& out, std::string& reason) {
    std::ifstream in(path, std::ios::binary);
    if (!in.seekg(0, std::ios::end)) return false;
    const std::uint64_t fileSize = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0);
    unsigned char head[kFileHeader + 124];
    in.read(reinterpret_cast<char*>(head), sizeof head);
    Header h;
    if (!readHeader(head, static_cast<std::size_t>(in.gcount()), h) || !supported(h)) return false;
    if (h.width <= 0 || h.height <= 0) return false;
    if (!withinBudget(h.width, h.height, 4, reason)) return false;

    Channel c[4];
    if (h.bits > 8 && h.bits != 24 && !channelsOf(h, c)) return false;
    Palette palette{};
    if (h.bits <= 8) {
        const std::uint32_t most = 1u << h.bits;
        const std::uint32_t entries = h.colours && h.colours < most ? h.colours : most;
        in.clear();
        in.seekg(static_cast<std::streamoff>(h.paletteAt));
        for (std::uint32_t i = 0; i < entries; ++i) {
            unsigned char entry[4];
            if (!in.read(reinterpret_cast<char*>(entry), static_cast<std::streamsize>(h.paletteEntry))) return false;
            palette[i] = {entry[2], entry[1], entry[0]};
        }
    }
    if (h.pixelsAt < h.paletteAt || h.pixelsAt >= fileSize) return false;

    // Every declared row must be in the file, checked before the picture takes its memory; the last
    // row may go without its padding.
    const bool rle = h.compression == kRle8 || h.compression == kRle4;
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(h.width) * h.bits + 7) / 8;
    const std::uint64_t stride = (rowBytes + 3) / 4 * 4;
    if (!rle && h.pixelsAt + stride * static_cast<std::uint64_t>(h.height - 1) + rowBytes > fileSize) return false;

    const int channels = h.bits == 32 || c[3].mask ? 4 : 3;
    ofPixels pixels;
    pixels.allocate(static_cast<int>(h.width), static_cast<int>(h.height), channels);
    if (!pixels.isAllocated()) return false;
    in.clear();
    in.seekg(h.pixelsAt);
    if (rle) {
        if (!decodeRle(in, h, palette, pixels)) return false;
        out = std::move(pixels);
        return true;
    }

    std::vector<unsigned char> row(stride);
    bool anyAlpha = false;
    for (std::int64_t i = 0; i < h.height; ++i) {
        const std::streamsize want = static_cast<std::streamsize>(i + 1 < h.height ? stride : rowBytes);
        if (!in.read(reinterpret_cast<char*>(row.data()), want)) return false;
        const int y = static_cast<int>(h.topDown ? i : h.height - 1 - i);
        convertRow(row.data(), h, palette, c, pixels.at(0, y), channels, anyAlpha);
    }
    // An alpha that is zero all over is taken for the unused byte that most writers leave it.
    if (channels == 4 && !anyAlpha)
        for (std::size_t at = 3; at < pixels.size(); at += 4) pixels.getPixels()[at] = 255;
    out = std::move(pixels);
    return true;
}

}  // namespace kit::image
