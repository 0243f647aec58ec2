#include "image/BmpHeader.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace kit::image {

namespace {

constexpr std::size_t kFileHeader = 14, kClassicInfo = 40;
constexpr std::uint32_t kV4Info = 108, kV5Info = 124;
constexpr std::uint32_t kBitFields = 3, kPng = 5;

std::uint32_t le32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

void put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i) & 0xff);
}

bool newerHeader(const std::string& head) {
    if (head.size() < kFileHeader + 4 || head.compare(0, 2, "BM") != 0) return false;
    const std::uint32_t info = le32(head, kFileHeader);
    return info == kV4Info || info == kV5Info;
}

}  // namespace

std::optional<std::string> classicBmp(const std::string& file) {
    if (!newerHeader(file) || file.size() > UINT32_MAX) return std::nullopt;
    const std::size_t tableAt = kFileHeader + le32(file, kFileHeader);
    if (file.size() < tableAt) return std::nullopt;
    const std::uint32_t pixelsAt = le32(file, 10);
    const std::uint32_t bits = le32(file, 28) & 0xffff, compression = le32(file, 30);
    // BI_ALPHABITFIELDS and what lies beyond it have no classic form.
    if (compression > kPng) return std::nullopt;
    std::uint32_t colours = le32(file, 46);
    if (colours == 0 && bits <= 8) colours = 1u << bits;
    if (pixelsAt > file.size() || pixelsAt < tableAt || colours > (pixelsAt - tableAt) / 4) return std::nullopt;

    std::string classic = file.substr(0, kFileHeader + kClassicInfo);
    put32(classic, kFileHeader, kClassicInfo);
    // Red, green and blue masks; the alpha mask has no place in the classic form.
    if (compression == kBitFields) classic.append(file, kFileHeader + kClassicInfo, 12);
    classic.append(file, tableAt, static_cast<std::size_t>(colours) * 4);
    put32(classic, 10, static_cast<std::uint32_t>(classic.size()));
    const std::size_t pixels = classic.size();
    classic.append(file, pixelsAt, std::string::npos);
    put32(classic, 2, static_cast<std::uint32_t>(classic.size()));
    // 32-bit pixels whose header says they carry no alpha would read as fully transparent in
    // the classic form, which takes the fourth byte for alpha: they are made opaque.
    const bool standardMasks = le32(file, 54) == 0x00ff0000 && le32(file, 58) == 0x0000ff00 && le32(file, 62) == 0xff;
    if (compression == kBitFields && bits == 32 && le32(file, 66) == 0 && standardMasks)
        for (std::size_t at = pixels + 3; at < classic.size(); at += 4) classic[at] = '\xff';
    return classic;
}

std::optional<std::string> classicBmpOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string head(kFileHeader + 4, '\0');
    if (!in.read(&head[0], static_cast<std::streamsize>(head.size())) || !newerHeader(head)) return std::nullopt;
    in.seekg(0);
    const std::string file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return classicBmp(file);
}

}  // namespace kit::image
